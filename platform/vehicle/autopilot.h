#pragma once
// Drives the bus it sits on along a path of the scene (the children of `path`, in order) by
// pressing the live driving controls of the current scheme, as a player's finger would: while the
// driving-controls overlay is hidden it presses nothing. At the end of the path it brakes and
// holds the bus. Headless playthroughs drive with it.
#include "platform/core/behaviour.h"

namespace engine {

class Autopilot : public Behaviour {
public:
    Ref<Object> path;
    double speed = 8; // metres per second on straight road
    double reach = 4; // a waypoint counts as passed this close (on the ground plane)

    int next_waypoint() const { return next_; }
    bool finished() const { return finished_; }

    void update() override;
    void on_disable() override;
    static void describe(Schema<Autopilot>& s);

private:
    void press(double throttle, double brake, double steer);
    int next_ = 0;
    bool finished_ = false;
};

} // namespace engine
