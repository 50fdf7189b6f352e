#pragma once
// A diagnostic behaviour for testers: put it in a scene to watch the engine's timing through the
// driver. Each step of its sequence is a "probe" trace event.
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"

namespace engine {

class Probe : public Behaviour {
public:
    double game_wait = 1;   // seconds of game time
    double real_wait = 0.5; // seconds of real time
    Ref<Object> target;     // toggled at the end: a missing target ends the run there

    // mark "begin", wait game time, mark "game", wait real time, mark "real", toggle target, mark "end".
    Sequence run();
    // A background load of `scene` whose activation waits for allow().
    void load_held(std::string scene);
    void allow();

    static void describe(Schema<Probe>& s);

private:
    void mark(const char* step);
    std::shared_ptr<AsyncLoad> load_;
};

} // namespace engine
