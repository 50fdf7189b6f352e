#include <iostream>
#include <string>

#include "app/commands.h"
#include "game/menus/level_selection.h"
#include "platform/automation/driver.h"
#include "platform/services/standard_services.h"

namespace app {

void add_drive_command(CLI::App& app, GlobalOptions& options) {
    auto* drive = app.add_subcommand(
        "drive",
        "Automation driver: JSON commands, one per line, on stdin; one JSON answer per line on stdout "
        "(see docs/automation.md; {\"cmd\":\"help\"} lists the commands)");
    drive->callback([&options] {
        engine::World world(options.world_options(), engine::standard_services());
        engine::Driver driver(world, {.set_level = [](int level) { game::LevelSelection::LevelNo = level; }});
        std::string line;
        while (!driver.finished() && std::getline(std::cin, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::cout << driver.handle(line) << std::endl;
        }
    });
}

} // namespace app
