/*
 * Registers lamps, cameras and joints, and reports each camera's change of liveness to the audio
 * system.
 */
#include "platform/components/lights_camera.h"

#include "platform/components/audio.h"
#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(Light);
ENGINE_REGISTER(Camera);
ENGINE_REGISTER(ConfigurableJoint);

void Light::describe(Schema<Light>& s) {
    s.field("intensity", &Light::intensity);
    s.field("range", &Light::range);
    s.field("color", &Light::color);
    s.field("spot_angle", &Light::spot_angle);
}

void Camera::on_live_changed(bool live) {
    static std::uint64_t counter = 0;
    // Stamped before the audio system is told, so it sees the new order. The counter is shared by
    // all cameras: the first gets 1, the next 2.
    if (live) live_order_ = ++counter;
    world().system<AudioSystem>().camera_live(*this, live);
}

void Camera::describe(Schema<Camera>& s) {
    s.field("far_clip_plane", &Camera::far_clip_plane);
    s.field("near_clip_plane", &Camera::near_clip_plane);
    s.field("field_of_view", &Camera::field_of_view);
    s.field("priority", &Camera::priority);
}

} // namespace engine
