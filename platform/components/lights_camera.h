#pragma once
// Lamps, cameras and the joint the hood camera turns on.
#include <cstdint>

#include "platform/core/behaviour.h"

namespace engine {

class Light : public Component {
public:
    double intensity = 1;
    double range = 10;
    Vec3 color{1, 1, 1};
    double spot_angle = 0; // degrees of a cone along the object's forward (+z); 0: a point lamp
    static void describe(Schema<Light>& s);
};

class Camera : public Component {
public:
    double far_clip_plane = 1000;
    double near_clip_plane = 0.3;
    double field_of_view = 60;
    // Of the live cameras, the one with the highest priority is the view (story shots above the
    // driving camera); among equals, the one that became live last.
    int priority = 0;
    // Grows each time a camera becomes live: which of two equal cameras came last.
    std::uint64_t live_order() const { return live_order_; }
    static void describe(Schema<Camera>& s);

protected:
    void on_live_changed(bool live) override;

private:
    std::uint64_t live_order_ = 0;
};

class ConfigurableJoint : public Component {
public:
    Quat target_rotation;
    static void describe(Schema<ConfigurableJoint>& s) {
        s.field("target_rotation", &ConfigurableJoint::target_rotation);
    }
};

} // namespace engine
