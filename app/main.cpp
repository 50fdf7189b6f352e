#include <CLI/CLI.hpp>
#include <iostream>

#include "app/commands.h"
#include "platform/services/preferences.h"

namespace app {

std::filesystem::path GlobalOptions::data_folder() const {
    return data_dir.empty() ? engine::default_data_dir() : std::filesystem::path(data_dir);
}

} // namespace app

int main(int argc, char** argv) {
    CLI::App cli{"busgame: a bus-driving game"};
    app::GlobalOptions options;
    cli.add_option("--data-dir", options.data_dir,
                   "Folder of the saved progress (default: $XDG_DATA_HOME/busgame)");
    cli.add_option("--device-memory-mb", options.device_memory_mb, "Pretend the device has this much memory");
    cli.add_flag("--no-ads", options.no_ads, "Run without the ad service");
    cli.add_option("--fps", options.fps, "Frame rate of headless runs")->check(CLI::Range(1.0, 1000.0));
    cli.set_help_all_flag("--help-all", "Help for every subcommand");

    app::add_prefs_command(cli, options);

    CLI11_PARSE(cli, argc, argv);
    if (cli.get_subcommands().empty()) {
        std::cout << cli.help();
    }
    return 0;
}
