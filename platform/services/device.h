#pragma once
// The device: memory size, screen sleep, target frame rate, opening web addresses, quitting.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Trace;
class Log;

class Device {
public:
    // memory_override_mb: the --device-memory-mb setting. headless: addresses are only traced.
    Device(Trace* trace, Log* log, std::optional<int> memory_override_mb, bool headless);

    // Total system memory in MB, read from the machine unless overridden; 0 (logged) when the
    // machine does not say.
    int system_memory_mb() const;

    // Screen sleep time-out; "never" is the only value the game asks for.
    void set_screen_never_sleeps(bool never);
    bool screen_never_sleeps() const { return never_sleep_; }
    // Passed unchanged; the window honours it (0 means the platform's default).
    void set_target_frame_rate(int fps);
    int target_frame_rate() const { return target_fps_; }

    // Opens an http or https address with the desktop's opener, as an argument list without a
    // shell, without waiting for it. Anything else is refused (logged) and returns false, as
    // does an opener that cannot be started. Headless, an accepted address is only traced.
    bool open_url(const std::string& url);
    // Replaces the desktop opener (tests): receives the argument list it would run.
    void set_opener(std::function<void(const std::vector<std::string>&)> opener) {
        opener_ = std::move(opener);
    }

    // Ends the main loop at the end of the frame; every write is already durable.
    void quit();
    bool quit_requested() const { return quit_; }

private:
    Trace* trace_;
    Log* log_;
    std::optional<int> memory_override_;
    bool headless_;
    bool never_sleep_ = false;
    int target_fps_ = -1;
    bool quit_ = false;
    std::function<void(const std::vector<std::string>&)> opener_;
};

// True for a well-formed http:// or https:// address with a host and no control characters.
// Only printable ASCII is accepted (anything else belongs percent-encoded), and no user name
// before the host, which could disguise where the address leads.
bool is_safe_web_address(const std::string& url);

// `base` with `name`=`value` added as a query parameter, the value percent-encoded, so that
// whatever the value holds the address stays one that is_safe_web_address accepts.
std::string with_query_parameter(const std::string& base, const std::string& name, const std::string& value);

// The MemTotal line of /proc/meminfo text in MB (kB / 1024, rounded down); nothing if absent.
std::optional<int> mem_total_mb(std::string_view meminfo);

} // namespace engine
