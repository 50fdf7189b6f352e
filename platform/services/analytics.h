#pragma once
// The analytics event service: named events appended durably as JSON lines to a file in the
// data folder, and traced as "analytics". The names are the game's.
#include <filesystem>
#include <string>

namespace engine {

class Trace;
class Log;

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
    void report(const std::string& event);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    Trace* trace_;
    Log* log_;
    int fd_ = -1;
};

} // namespace engine
