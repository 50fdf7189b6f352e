/*
 * Builds the command line and turns every outcome into an exit code. main binds the global options
 * to one GlobalOptions, lets each add function register its subcommand with a reference to it,
 * then parses; the chosen subcommand's callback runs inside that parse and reports failure by
 * throwing. With no subcommand the game is played. The helpers shared by the subcommands are here
 * too: they turn the options into a data folder and WorldOptions, and check numbers and output
 * files.
 */
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "app/commands.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"

namespace app {

std::filesystem::path GlobalOptions::data_folder() const {
    return data_dir.empty() ? engine::default_data_dir() : std::filesystem::path(data_dir);
}

engine::WorldOptions GlobalOptions::world_options() const {
    engine::WorldOptions o;
    // A variable that is set but empty counts as unset and leaves WorldOptions' own assets folder
    // in place.
    if (const char* assets = std::getenv("BUSGAME_ASSETS"); assets && *assets) o.assets_dir = assets;
    o.data_dir = data_folder();
    o.fps = fps;
    o.device_memory_mb = device_memory_mb;
    o.ads = !no_ads;
    return o;
}

// The lambdas capture by value because the validator outlives this call. An empty string means
// accepted; number_in(1, 1000) answers "0.5" with: expected a number from 1 to 1000, got "0.5".
// Every comparison with nan is false, so the range tests alone would let it pass; isfinite stops
// it.
CLI::Validator number_in(double lo, double hi, bool lo_open) {
    auto describe = [=] {
        std::string low = (lo_open ? "above " : "from ") + CLI::detail::to_string(lo);
        return hi == std::numeric_limits<double>::infinity() ? low
                                                             : low + " to " + CLI::detail::to_string(hi);
    };
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0;
            if (!CLI::detail::lexical_cast(text, v) || !std::isfinite(v) || v < lo || (lo_open && v == lo) ||
                v > hi)
                return "expected a number " + describe() + ", got \"" + text + "\"";
            return "";
        },
        "NUMBER");
}

void check_output(const std::string& command, const std::string& what, const std::string& file,
                  const GlobalOptions& options) {
    if (auto why = engine::refused_output(file, options.data_folder())) {
        std::cerr << "busgame " << command << ": " << what << ": " << *why << '\n';
        throw CLI::RuntimeError(2);
    }
}

} // namespace app

int main(int argc, char** argv) {
    CLI::App cli{"busgame: a bus-driving game. Without a subcommand it plays in a window."};
    // Each subcommand's callback holds a reference to this, so it has to live until the parse is
    // over.
    app::GlobalOptions options;
    cli.add_option("--data-dir", options.data_dir,
                   "Folder of the saved progress (default: $XDG_DATA_HOME/busgame)");
    cli.add_option("--device-memory-mb", options.device_memory_mb,
                   "Pretend the device has this much memory (MB)");
    cli.add_flag("--no-ads", options.no_ads, "Run without the ad service");
    cli.add_option("--fps", options.fps, "Frame rate of headless runs")->check(app::number_in(1, 1000));
    cli.set_help_all_flag("--help-all", "Help for every subcommand");
    cli.require_subcommand(0, 1);

    app::add_prefs_command(cli, options);
    app::add_drive_command(cli, options);
    app::add_validate_command(cli, options);
    app::add_play_command(cli, options);
    app::add_autoplay_command(cli, options);
    app::add_replay_command(cli, options);
    app::add_map_command(cli, options);
    app::add_timeline_command(cli, options);

    // The order of the handlers matters: RuntimeError derives from ParseError, and both from
    // std::exception. With ParseError first, a command that had already explained its failure
    // would get a second message and lose its own exit code.
    try {
        cli.parse(argc, argv);
        if (cli.get_subcommands().empty()) return app::play(options, cli);
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code(); // a command that failed has said why
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return cli.exit(e); // --help
        // A mistake on the command line: one line, and the exit code of every other refusal.
        std::cerr << "busgame: " << e.what() << " (--help lists the options)\n";
        return 2;
    } catch (const std::exception& e) {
        // What a command did not catch itself (a damaged build list or material file, a folder
        // that cannot be made): one line, never an abort.
        std::cerr << "busgame: " << e.what() << '\n';
        return 2;
    }
    return 0;
}
