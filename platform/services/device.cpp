/*
 * Answers the game's questions about the machine and carries out its requests: memory size, screen
 * and frame rate settings, opening a web address and quitting. The settings and the quit request
 * are only stored and traced here. An address passes a strict syntax check before it is traced or
 * handed to an opener, a browser tab or a detached process. Memory comes from an override, the
 * browser or /proc/meminfo, in that order, and counts as 0 MB when none of them gives a figure.
 */
#include "platform/services/device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/trace.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// In a browser: its memory figure (navigator.deviceMemory, in GB, rounded and capped by the
// browser), -1 where it gives none, -2 outside a browser (node reads the machine's); and new
// tabs instead of processes.
EM_JS(int, browser_memory_mb, (), {
    if (typeof navigator == "undefined") return -2;
    return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : -1;
});
EM_JS(int, browser_open, (const char* url), {
    if (typeof window == "undefined") return 0;
    window.open(UTF8ToString(url), "_blank", "noopener");
    return 1;
});
#endif

namespace engine {

namespace {

void log_error(Log* log, const std::string& line) {
    if (log)
        log->error(line);
    else
        std::cerr << line << '\n';
}

// A refused address may hold anything; the log line shows it escaped and bounded.
std::string printable(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size() && i < 200; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // Quotes and backslashes are escaped too, so the closing quote stays unambiguous. A
        // newline becomes \x0a and cannot split the log line.
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (s.size() > 200) out += "...";
    return out + "\"";
}

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Folds only `a` to lower case, so `b` must already be lower case. Only ASCII letters are folded,
// whatever the locale.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

#ifndef __EMSCRIPTEN__
// Runs argv detached: a middle child starts the opener and exits at once, so the opener is
// reaped by init and never becomes our zombie. A close-on-exec pipe tells us whether exec worked.
bool spawn_detached(const std::vector<std::string>& args, Log* log) {
    // These pointers refer to the strings in `args`, which must stay alive until exec. The list
    // ends with a null pointer, as execvp requires.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
        log_error(log, std::string("device: cannot start ") + args[0] + ": " + std::strerror(errno));
        return false;
    }
    // Close-on-exec applies to this descriptor only; the copies that dup2 makes as stdin and
    // stdout stay open in the opener.
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t middle = ::fork();
    if (middle == 0) {
        pid_t opener = ::fork();
        if (opener == 0) {
            ::setsid();
            // Our stdout may carry a protocol (the automation driver); the opener must not write into it.
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::dup2(devnull, STDOUT_FILENO);
            }
            ::execvp(argv[0], argv.data());
            int err = errno;
            // Reached only when exec failed. The error number travels through the pipe, since the
            // parent never waits for this process and cannot see its exit code.
            [[maybe_unused]] auto n = ::write(status_pipe[1], &err, sizeof err);
            ::_exit(127);
        }
        ::_exit(opener < 0 ? 1 : 0);
    }
    // Saved before the close calls can change errno. The parent must also close its own write end
    // before reading, or the read would never see the end of the pipe.
    int fork_errno = errno;
    ::close(status_pipe[1]);
    if (devnull >= 0) ::close(devnull);
    if (middle < 0) {
        ::close(status_pipe[0]);
        log_error(log, std::string("device: cannot start ") + args[0] + ": " + std::strerror(fork_errno));
        return false;
    }
    int status = 0;
    // Collects the middle child, which exits right after its fork, so this wait does not last as
    // long as the opener runs.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_errno = 0;
    ssize_t n;
    // A successful exec closes the last write end, and read returns 0. A failed one delivers
    // exactly one int.
    while ((n = ::read(status_pipe[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
    }
    ::close(status_pipe[0]);
    // If the second fork failed, nobody wrote to the pipe and it looks like success, so the middle
    // child's exit code has to be tested first.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        log_error(log, std::string("device: cannot start ") + args[0] + ": fork failed");
        return false;
    }
    if (n == static_cast<ssize_t>(sizeof exec_errno)) {
        log_error(log, std::string("device: cannot start ") + args[0] + ": " + std::strerror(exec_errno));
        return false;
    }
    return true;
}
#endif

} // namespace

bool is_safe_web_address(const std::string& url) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    for (char c : url)
        if (c <= 0x20 || c >= 0x7f) return false; // spaces, control characters, non-ASCII
    std::string_view u = url;
    auto sep = u.find("://");
    if (sep == std::string_view::npos) return false;
    std::string_view scheme = u.substr(0, sep);
    if (!iequals(scheme, "http") && !iequals(scheme, "https")) return false;
    std::string_view rest = u.substr(sep + 3);
    // The authority ends at the first '/', '?' or '#'. Without any of them, find_first_of gives
    // npos and substr takes the whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before an '@' would be user information and not the host, so such addresses are refused
    // and the code below sees only a host and a port.
    if (authority.find('@') != std::string_view::npos) return false;

    std::string_view host, port;
    bool has_port = false;
    // Inside brackets colons belong to the host, so the port is looked for only after the closing
    // bracket.
    if (!authority.empty() && authority.front() == '[') { // IPv6 literal
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        if (host.empty()) return false;
        for (char c : host)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                  c == '.'))
                return false;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            has_port = true;
            port = after.substr(1);
        }
    } else {
        auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            has_port = true;
            port = authority.substr(colon + 1);
        }
        if (host.empty() || host.front() == '.' || host.find("..") != std::string_view::npos) return false;
        for (char c : host)
            if (!is_host_char(c)) return false;
    }
    if (has_port) {
        int p = 0;
        // A colon with nothing after it is refused. The limit of five digits keeps the number at
        // 99999 or less, which fits an int, before the range test.
        if (!is_digits(port) || port.size() > 5) return false;
        std::from_chars(port.data(), port.data() + port.size(), p);
        if (p > 65535) return false;
    }
    return true;
}

// Only `value` is percent-encoded, byte by byte: "a b&c" becomes "a%20b%26c". `name` is added as
// it stands, so it must already be fit for a query. The separator is '&' when the base already has
// a '?'.
std::string with_query_parameter(const std::string& base, const std::string& name, const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = base;
    out += base.find('?') == std::string::npos ? '?' : '&';
    out += name;
    out += '=';
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Scans line by line for the label at the start of a line. "MemTotal: 2048000 kB" gives 2048000 /
// 1024 = 2000. A missing label, a missing or negative number, or a unit other than kB gives
// nullopt; a result too large for int is capped at INT_MAX.
std::optional<int> mem_total_mb(std::string_view meminfo) {
    constexpr std::string_view kLabel = "MemTotal:";
    std::size_t pos = 0;
    while (pos < meminfo.size()) {
        std::size_t end = meminfo.find('\n', pos);
        std::string_view line =
            meminfo.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? meminfo.size() : end + 1;
        if (line.substr(0, kLabel.size()) != kLabel) continue;
        line.remove_prefix(kLabel.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        long long kb = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        if (ec != std::errc() || ptr == line.data() || kb < 0) return std::nullopt;
        std::string_view unit = line.substr(static_cast<std::size_t>(ptr - line.data()));
        if (unit != " kB" && !unit.empty()) return std::nullopt;
        long long mb = kb / 1024;
        return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
    }
    return std::nullopt;
}

Device::Device(Trace* trace, Log* log, std::optional<int> memory_override_mb, bool headless)
    : trace_(trace), log_(log), memory_override_(memory_override_mb), headless_(headless) {}

int Device::system_memory_mb() const {
    if (memory_override_) return *memory_override_;
#ifdef __EMSCRIPTEN__
    // A result of -2 means there is no browser, so the code falls through to /proc/meminfo. Only
    // -1, a browser that gives no figure, ends here with 0.
    if (int mb = browser_memory_mb(); mb >= 0) {
        return mb;
    } else if (mb == -1) {
        log_error(log_, "device: the browser does not give its memory size; taking it as 0 MB");
        return 0;
    }
#endif
    std::ifstream in("/proc/meminfo");
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves the text empty, which takes the same path as a
    // missing label. Nothing is cached, so each call reads and, if need be, logs again.
    if (auto mb = mem_total_mb(text.str())) return *mb;
    log_error(log_, "device: cannot read MemTotal from /proc/meminfo; taking the memory size as 0 MB");
    return 0;
}

void Device::set_screen_never_sleeps(bool never) {
    never_sleep_ = never;
    if (trace_ && trace_->on()) {
        Value d = Value::object();
        d.set("setting", "screen_never_sleeps");
        d.set("value", never);
        trace_->record("device", std::move(d));
    }
}

void Device::set_target_frame_rate(int fps) {
    target_fps_ = fps;
    if (trace_ && trace_->on()) {
        Value d = Value::object();
        d.set("setting", "target_frame_rate");
        d.set("value", fps);
        trace_->record("device", std::move(d));
    }
}

// A refused address is logged but not traced. Headless runs trace the request and report success
// without opening anything.
bool Device::open_url(const std::string& url) {
    if (!is_safe_web_address(url)) {
        log_error(log_, "device: refused to open " + printable(url) +
                            ": only http and https addresses with a host");
        return false;
    }
    if (trace_ && trace_->on()) {
        Value d = Value::object();
        d.set("url", url);
        trace_->record("open_url", std::move(d));
    }
    if (headless_) return true;
    // The address is one argument of its own and no shell is involved, so characters such as '&'
    // and ';' have no special meaning.
    std::vector<std::string> args = {"xdg-open", url};
    // An opener that has been set replaces the platform's way, and its outcome is not examined:
    // the call counts as a success.
    if (opener_) {
        opener_(args);
        return true;
    }
#ifdef __EMSCRIPTEN__
    if (browser_open(url.c_str())) return true;
    log_error(log_, "device: cannot open " + printable(url) + ": no browser window");
    return false;
#else
    return spawn_detached(args, log_);
#endif
}

// Only raises a flag and returns, so the caller goes on running after this.
void Device::quit() {
    quit_ = true;
    if (trace_ && trace_->on()) trace_->record("quit", Value::object());
}

} // namespace engine
