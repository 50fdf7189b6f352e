/*
 * Supplies the factories a World draws its preferences, ads, analytics, device and scenes from,
 * and vets output paths against the game's own saved files. Options are read when a factory runs,
 * not when the table is built. The preference store and the device keep raw pointers into the
 * World, so its trace and log must outlive their use.
 */
#include "platform/services/standard_services.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/scene/scene_loader.h"
#include "platform/services/ads.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"

namespace engine {

namespace {

std::filesystem::path make_temp_dir() {
    // mkdtemp overwrites the X's in place, so after the call this same string holds the real
    // folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "busgame-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
    return pattern;
}

std::shared_ptr<PreferenceStore> make_prefs(World& w) {
    const auto& dir = w.options().data_dir;
    if (!dir.empty()) return std::make_shared<PreferenceStore>(dir / kPrefsFile, &w.trace(), &w.log());
    // The temporary folder goes when the store does.
    auto temp = make_temp_dir();
    try {
        // The deleter closes the store before removing the folder, so SQLite has finished with its
        // files by then. The error code keeps a failed removal from throwing out of the deleter.
        return std::shared_ptr<PreferenceStore>(new PreferenceStore(temp / kPrefsFile, &w.trace(), &w.log()),
                                                [temp](PreferenceStore* store) {
                                                    delete store;
                                                    std::error_code ec;
                                                    std::filesystem::remove_all(temp, ec);
                                                });
    } catch (...) {
        // A constructor that throws leaves no deleter to run, so the folder is removed here.
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
        throw;
    }
}

} // namespace

WorldServices standard_services() {
    WorldServices s;
    s.prefs = make_prefs;
    s.ads = [](World& w) -> std::shared_ptr<AdService> {
        if (!w.options().ads) return nullptr;
        return std::make_shared<AdService>(&w.trace(), &w.clock());
    };
    s.analytics = [](World& w) {
        // Stays empty without a data folder, instead of becoming a bare file name in the working
        // directory.
        std::filesystem::path file;
        if (!w.options().data_dir.empty()) file = w.options().data_dir / kAnalyticsFile;
        return std::make_shared<AnalyticsService>(file, &w.trace(), &w.log());
    };
    s.device = [](World& w) {
        return std::make_shared<Device>(&w.trace(), &w.log(), w.options().device_memory_mb,
                                        w.options().headless);
    };
    // Copies of this lambda share one BuiltScenes through the shared pointer, while each load gets
    // a fresh SceneLoader.
    s.scenes = [built = std::make_shared<BuiltScenes>()](World& w, const std::filesystem::path& file,
                                                         const std::string& name, int build_index,
                                                         std::vector<std::string>& errors) {
        return SceneLoader(w, built.get()).load(file, name, build_index, errors);
    };
    return s;
}

std::optional<std::string> refused_output(const std::filesystem::path& out,
                                          const std::filesystem::path& data_dir) {
    if (out.empty() || data_dir.empty()) return std::nullopt;
    std::error_code ec_out, ec_dir;
    // Resolves links and ".." even when the output does not exist yet.
    auto where = std::filesystem::weakly_canonical(out, ec_out);
    auto folder = std::filesystem::weakly_canonical(data_dir, ec_dir);
    std::string name = where.filename().string();
    auto own = [&](const std::string& n) {
        // Matching by prefix also refuses companions such as kPrefsFile + "-wal" or a ".damaged-"
        // copy.
        return n.rfind(kPrefsFile, 0) == 0 || n.rfind(kAnalyticsFile, 0) == 0;
    };
    bool same_folder = !ec_out && !ec_dir && where.parent_path() == folder;
    if (same_folder && own(name))
        return "that is the game's own " + where.string() + " in the data folder; write somewhere else";
    // A hard link to one of them is the same file under another name.
    for (const char* n : {kPrefsFile, kAnalyticsFile}) {
        std::error_code e2;
        if (std::filesystem::equivalent(out, data_dir / n, e2) && !e2)
            return "that is the game's own " + (data_dir / n).string() + "; write somewhere else";
    }
    return std::nullopt;
}

} // namespace engine
