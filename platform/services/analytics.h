#pragma once
// The analytics event service: level events appended durably as JSON lines to a file in the
// data folder, and traced as "analytics".
#include <filesystem>
#include <string>

namespace engine {

class Trace;
class Log;

enum class LevelEvent { Pause, Resume, Restart, Home, Complete, Fail };
// The event name the service forms: the kind's prefix followed by the level text.
std::string level_event_name(LevelEvent kind, const std::string& level_text);

class AnalyticsService {
public:
    // An empty path keeps events in the trace only (tests, headless runs without a data folder).
    // Otherwise the file (and its folder) is created if missing and opened for appending; throws
    // std::runtime_error when that fails. A later failed write is reported on `log`, if given.
    AnalyticsService(std::filesystem::path file, Trace* trace, Log* log = nullptr);
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // One line {"event": name, "time": unix seconds}, on disk before this returns.
    void report(LevelEvent kind, const std::string& level_text);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    Trace* trace_;
    Log* log_;
    int fd_ = -1;
};

} // namespace engine
