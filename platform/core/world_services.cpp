/*
 * Builds the world's services on demand: an accessor makes its object the first time it is needed,
 * keeps it in a member and hands out the same one from then on. They share the world's trace, log
 * and clock through pointers.
 */
#include <cstdlib>

#include "platform/core/world.h"
#include "platform/services/ads.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"

namespace engine {

// Services are made on first use, so a world that never saves anything touches no files.

static std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "busgame-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the string itself becomes the new folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
    return pattern;
}

PreferenceStore& World::prefs() {
    if (!prefs_) {
        std::filesystem::path dir = options_.data_dir;
        if (dir.empty()) {
            if (temp_data_dir_.empty()) temp_data_dir_ = make_temp_dir();
            dir = temp_data_dir_;
        }
        prefs_ = std::make_shared<PreferenceStore>(dir / "prefs.db", &trace_, &log_);
    }
    return *prefs_;
}

AdService* World::ads() {
    if (!options_.ads) return nullptr;
    if (!ads_) ads_ = std::make_shared<AdService>(&trace_, &clock_);
    return ads_.get();
}

AnalyticsService& World::analytics() {
    if (!analytics_) {
        std::filesystem::path file;
        // Without a data folder the path stays empty; unlike the preferences, analytics makes no
        // temporary folder.
        if (!options_.data_dir.empty()) file = options_.data_dir / "analytics.jsonl";
        analytics_ = std::make_shared<AnalyticsService>(file, &trace_, &log_);
    }
    return *analytics_;
}

Device& World::device() {
    if (!device_)
        device_ = std::make_shared<Device>(&trace_, &log_, options_.device_memory_mb, options_.headless);
    return *device_;
}

} // namespace engine
