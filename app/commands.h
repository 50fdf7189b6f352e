#pragma once
// The subcommands of busgame; each file adds one to the command line.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/world.h"

namespace app {

// Options every subcommand takes.
struct GlobalOptions {
    std::string data_dir;                // empty: the default data folder
    std::optional<int> device_memory_mb; // overrides the machine's memory size
    bool no_ads = false;                 // run without the ad service
    double fps = 60;                     // headless frame rate
    std::filesystem::path data_folder() const;
    engine::WorldOptions world_options() const;
};

void add_prefs_command(CLI::App& app, GlobalOptions& options);
void add_drive_command(CLI::App& app, GlobalOptions& options);
void add_validate_command(CLI::App& app, GlobalOptions& options);
void add_play_command(CLI::App& app, GlobalOptions& options);
void add_autoplay_command(CLI::App& app, GlobalOptions& options);
void add_replay_command(CLI::App& app, GlobalOptions& options);
void add_map_command(CLI::App& app, GlobalOptions& options);
void add_timeline_command(CLI::App& app, GlobalOptions& options);
// Plays in a window; until the window exists, explains what there is.
int play(GlobalOptions& options, CLI::App& cli);
// "1280x720" into its two numbers (64 to 16384 each); false for anything else.
bool parse_window_size(const std::string& s, int& w, int& h);
// --screenshot-at's SECONDS FILE pairs; false, having said why on stderr, for a bad one.
bool parse_screenshots(const std::vector<std::string>& args,
                       std::vector<std::pair<double, std::string>>& out);

// A number from lo to hi (above lo when lo_open), never nan or infinite: CLI11's own range
// checks let "nan" through.
CLI::Validator number_in(double lo, double hi, bool lo_open = false);
// Refuses (one line, exit 2) an output file that is one of the data folder's own: `what` is the
// option naming it ("--trace FILE").
void check_output(const std::string& command, const std::string& what, const std::string& file,
                  const GlobalOptions& options);
// Subcommands fail by throwing CLI::RuntimeError(exit code) after printing their message.

} // namespace app
