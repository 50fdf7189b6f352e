#pragma once
// What a headless run looked like, as trace events for its map and timeline: every half second
// of game time a "bus" event (the ground position and speed of the object carrying the
// autopilot), a "zone" event when the autopilot notes another tagged zone entered, a "shown"
// event when a watched object appears or goes, and "time_scale" when the game clock's scale
// changes. Autoplay turns it on; the replay of a recording that had it turns it on the same way,
// so that the trace stays equal.
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/core/value.h"

namespace engine {

class Autopilot;
class Object;
class World;

class RunWatch : public System {
public:
    static constexpr double kEvery = 0.5; // seconds of game time between bus positions

    explicit RunWatch(World& world) : world_(world) {}
    // [{"what": "failure panel", "ref": "GameManager.Pannels[0]"}, ...]: objects named by a
    // field of the first component of a type in the scene ("[*]": every item of an array field).
    // {"what": "level", "static": "Type.field"} is a static whose value a "watching" event gives
    // each time a scene arrives. Throws std::runtime_error for an entry it cannot read.
    void configure(const Value& watch);
    // Throws as configure() would, changing nothing (a recording's list, checked before replay).
    static void check(const Value& watch);
    const Value& config() const { return config_; }

    void render() override;
    void scene_unloading(Scene&) override;

private:
    struct Watched {
        std::string what;
        Ref<Object> object;
        bool shown = false;
    };
    struct Entry {
        std::string what, type, field;
        int index = -1; // -1: the field holds one object; -2: every item; kStatic: a static
    };
    static constexpr int kStatic = -3;
    static std::vector<Entry> parse(const Value& watch);
    void resolve();
    void sample_bus(Nanos now);

    World& world_;
    Value config_ = Value::array();
    std::vector<Entry> entries_;
    std::vector<Watched> watched_;
    const Scene* resolved_for_ = nullptr;
    Ref<Autopilot> pilot_;
    Nanos next_ = 0, last_time_ = 0;
    Vec3 last_;
    bool placed_ = false;
    double scale_ = 1;
    std::string zone_;
};

} // namespace engine
