#pragma once
// Drives the bus it sits on along a path of the scene (the children of `path`, in order) by
// pressing the live driving controls of the current scheme, as a player's finger would: while the
// driving-controls overlay is hidden it presses nothing. At the end of the path it brakes and
// holds the bus. Headless playthroughs drive with it.
//
// It never moves the bus. When something else does (a level script placing the bus on a marker),
// the waypoints that are now behind the bus are skipped. It also notes the last tagged zone the
// bus entered and the last tagged obstacle it hit, so that whoever watches a run can say where
// the bus stood.
#include <string>

#include "platform/core/behaviour.h"

namespace engine {

class Autopilot : public Behaviour {
public:
    Ref<Object> path;
    double speed = 8;  // metres per second on straight road
    double reach = 4;  // a waypoint counts as passed this close (on the ground plane)
    bool hold = false; // brake and stay, without giving up the path

    int next_waypoint() const { return next_; }
    int waypoint_count() const;
    bool finished() const { return finished_; }
    // `tag "name"` of the last tagged trigger zone entered / solid object hit; empty: none yet.
    const std::string& last_zone() const { return last_zone_; }
    const std::string& last_zone_tag() const { return last_zone_tag_; }
    const std::string& last_hit() const { return last_hit_; }
    const std::string& last_hit_tag() const { return last_hit_tag_; }

    void on_enable() override;
    void update() override;
    void on_disable() override;
    void on_trigger_enter(Collider& zone) override;
    void on_collision_enter(const Collision& contact) override;
    static void describe(Schema<Autopilot>& s);

private:
    void press(double throttle, double brake, double steer);
    // After a jump of the bus: the first waypoint from next_ on that is still ahead of it.
    void skip_behind();
    int next_ = 0;
    bool finished_ = false;
    bool placed_ = false; // last_ holds where the bus was at the previous update
    Vec3 last_;
    Vec3 from_; // where the leg to the next waypoint began
    std::string last_zone_, last_zone_tag_, last_hit_, last_hit_tag_;
};

} // namespace engine
