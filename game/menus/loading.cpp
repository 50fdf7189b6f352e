/*
 * Waits out a fixed delay in a sequence, then loads the next scene.
 */
#include "game/menus/loading.h"

#include "platform/core/world.h"

namespace game {

void loading::on_enable() {
    start_sequence("loadingcll");
}

engine::Sequence loading::loadingcll() {
    co_await engine::wait(3.0);
    world().load_scene("mainmenu");
}

void loading::describe(engine::Schema<loading>& s) {
    // on_enable starts the sequence by this name, so the strings must match.
    s.op("loadingcll", &loading::loadingcll);
}

ENGINE_REGISTER(loading);

} // namespace game
