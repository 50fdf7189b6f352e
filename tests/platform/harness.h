#pragma once
// Small helpers for engine tests: a quiet headless world and a scene built in code.
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace test
