#include "game/bus/respawn.h"

#include "game/bus/checkpoint.h"
#include "platform/physics/physics.h"

namespace game {

ENGINE_REGISTER(Respawn);

namespace {
// Dropped onto the road from this high, so that the wheels settle rather than dig in.
constexpr double kDropHeight = 0.3;
// How long the bus is held still where it was put back.
constexpr double kHold = 0.5;
} // namespace

void Respawn::start() {
    // The level controller has placed the bus on the level's start by now.
    place_ = object().position();
    yaw_ = object().euler_angles().y;
}

void Respawn::on_trigger_enter(engine::Collider& zone) {
    engine::Object& z = zone.object();
    if (!z.get_component<Checkpoint>()) return;
    place_ = z.position();
    yaw_ = z.euler_angles().y;
}

void Respawn::update() {
    if (!putting_back_ && object().position().y < lowest) start_sequence(put_back());
}

engine::Sequence Respawn::put_back() {
    putting_back_ = true;
    ++respawns_;
    auto& body = *object().get_component<engine::RigidBody>();
    // Kinematic stops it dead (spin too); released once it stands on the road again.
    body.set_kinematic(true);
    object().set_position(place_ + engine::Vec3{0, kDropHeight, 0});
    object().set_rotation(engine::Quat::euler(0, yaw_, 0));
    if (engine::Object* m = message.get()) {
        m->set_active(true);
        cancel_invoke("HideMessage");
        invoke("HideMessage", message_time);
    }
    co_await engine::wait(kHold);
    body.set_kinematic(false);
    putting_back_ = false;
}

void Respawn::HideMessage() {
    message->set_active(false);
}

void Respawn::describe(engine::Schema<Respawn>& s) {
    s.field("lowest", &Respawn::lowest);
    s.field("message", &Respawn::message);
    s.field("message_time", &Respawn::message_time);
    s.state("respawns", &Respawn::respawns_);
    s.state("last_checkpoint", &Respawn::place_);
    s.op("HideMessage", &Respawn::HideMessage);
}

} // namespace game
