#pragma once
// Small helpers for engine tests: a quiet headless world and a scene built in code.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/world.h"

namespace test {

inline engine::WorldOptions quiet_options() {
    engine::WorldOptions o;
    o.quiet = true;
    o.assets_dir = std::filesystem::path(BUSGAME_FIXTURES) / "assets";
    return o;
}

// Writes text to a fresh file under the test's temporary folder and returns its path.
inline std::filesystem::path write_temp(const std::string& name, const std::string& text) {
    auto dir = std::filesystem::temp_directory_path() / ("busgame-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / name;
    std::ofstream(file) << text;
    return file;
}

inline int count(const engine::Trace& t, const std::string& kind) {
    int n = 0;
    for (auto& e : t.events())
        if (e.kind == kind) ++n;
    return n;
}

// A shell prefix that bounds a command's memory, so that a reader without a bound fails instead
// of filling the machine. AddressSanitizer reserves its shadow memory up front and cannot run
// under such a bound; there the readers' own limits are what is checked.
inline std::string memory_bound() {
#if defined(__SANITIZE_ADDRESS__)
    return "";
#else
    return "ulimit -v 4000000; ";
#endif
}

// The busgame executable run as a user runs it, with its own data folder: its exit code and stdout.
struct Run {
    int code;
    std::string out;
};

// A shell command's exit code and standard output.
inline Run run_shell(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p))
        out.append(buf.data(), n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline Run run_busgame(const std::string& args, const std::string& input = "") {
    auto dir = std::filesystem::temp_directory_path() / ("busgame-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto in = dir / "stdin.txt";
    std::ofstream(in) << input;
    return run_shell(std::string(BUSGAME_EXE) + " --data-dir " + (dir / "data").string() + " " + args +
                     " < " + in.string() + " 2>/dev/null");
}

} // namespace test
