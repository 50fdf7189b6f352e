#pragma once
// The subcommands of busgame; each file adds one to the command line.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// Options every subcommand takes.
struct GlobalOptions {
    std::string data_dir;                // empty: the default data folder
    std::optional<int> device_memory_mb; // overrides the machine's memory size
    bool no_ads = false;                 // run without the ad service
    double fps = 60;                     // headless frame rate
    std::filesystem::path data_folder() const;
};

void add_prefs_command(CLI::App& app, GlobalOptions& options);

} // namespace app
