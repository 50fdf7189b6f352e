#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "app/commands.h"
#include "platform/services/preferences.h"

namespace app {

std::filesystem::path GlobalOptions::data_folder() const {
    return data_dir.empty() ? engine::default_data_dir() : std::filesystem::path(data_dir);
}

engine::WorldOptions GlobalOptions::world_options() const {
    engine::WorldOptions o;
    if (const char* assets = std::getenv("BUSGAME_ASSETS"); assets && *assets) o.assets_dir = assets;
    o.data_dir = data_folder();
    o.fps = fps;
    o.device_memory_mb = device_memory_mb;
    o.ads = !no_ads;
    return o;
}

} // namespace app

int main(int argc, char** argv) {
    CLI::App cli{"busgame: a bus-driving game. Without a subcommand it plays in a window."};
    app::GlobalOptions options;
    cli.add_option("--data-dir", options.data_dir,
                   "Folder of the saved progress (default: $XDG_DATA_HOME/busgame)");
    cli.add_option("--device-memory-mb", options.device_memory_mb,
                   "Pretend the device has this much memory (MB)");
    cli.add_flag("--no-ads", options.no_ads, "Run without the ad service");
    cli.add_option("--fps", options.fps, "Frame rate of headless runs")->check(CLI::Range(1.0, 1000.0));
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

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (cli.get_subcommands().empty()) return app::play(options, cli);
    return 0;
}
