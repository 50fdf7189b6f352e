#pragma once
// The window, the renderer and the sound card are built into busgame_window.so beside the
// executable and opened the first time a command opens a window, so that headless commands
// (autoplay, drive, validate, ...) never load SDL, GL or Dear ImGui and start at once.
// Builds without modules (the web) link the window in and call it directly.
#include "platform/window/play.h"

namespace app {

// engine::play_in_window, through the module. Prints one line and returns 1 when the module
// cannot be opened.
int play_in_window(engine::World& world, const engine::PlayOptions& options);

} // namespace app
