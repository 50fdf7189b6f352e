#include <iostream>

#include "app/commands.h"

namespace app {

void add_play_command(CLI::App& app, GlobalOptions& options) {
    auto* play_cmd = app.add_subcommand("play", "Play the game in a window (the default)");
    play_cmd->callback([&options, &app] { play(options, app); });
}

int play(GlobalOptions&, CLI::App& cli) {
    // The window and the game's scenes come with the next part of the game; until then say so
    // and show what can be done already.
    std::cout
        << "busgame: the windowed game is not built yet; the engine, the game logic and these tools are.\n\n"
        << cli.help();
    return 0;
}

} // namespace app
