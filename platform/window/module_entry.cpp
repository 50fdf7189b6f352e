// What the executable calls in the window module (app/window_module.h): a C name, found by
// dlsym. In builds that link the window in, nothing calls it.
#include "platform/window/play.h"

extern "C" __attribute__((visibility("default"))) int
busgame_play_in_window(engine::World& world, const engine::PlayOptions& options) {
    return engine::play_in_window(world, options);
}
