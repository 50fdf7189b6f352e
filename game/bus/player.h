#pragma once
// The player's bus: it reacts to the tagged zones and obstacles of the road (halting by drag,
// the stops, barriers, released traffic, water, the goal) and runs the boarding and drop-off
// steps that the stops' door scenes call.
#include "platform/components/animation.h"
#include "platform/core/behaviour.h"

namespace engine {
class RigidBody;
}

namespace game {

class GameManager;

class Player : public engine::Behaviour {
public:
    using ObjectRef = engine::Ref<engine::Object>;
    using AnimatorRef = engine::Ref<engine::Animator>;

    engine::Ref<GameManager> manager;
    AnimatorRef barier_1;
    AnimatorRef barier_2;
    AnimatorRef doorCetscene;
    AnimatorRef doorDrop;
    AnimatorRef door_pick2nd;

private:
    bool door = false; // the bus door is open

public:
    AnimatorRef R_door;
    ObjectRef busGo_2;
    ObjectRef buscomming;
    ObjectRef timeline_drop_1;
    ObjectRef timeline_drop_2;
    ObjectRef timeline_drop_3;
    ObjectRef timeline_pick_1;
    ObjectRef timeline_pick_2;
    ObjectRef timeline_pick_3;
    ObjectRef Bus_go2_1;
    ObjectRef Bus_go3_1;
    ObjectRef Bus_go4_1;
    ObjectRef Bus_go5_1;
    ObjectRef Bus_go6_1;
    ObjectRef Bus_go7_1;
    ObjectRef Bus_go8_1;
    ObjectRef Bus_go9_1;
    ObjectRef Bus_go10_1;
    ObjectRef checkpoints_1;
    ObjectRef checkpoints_2;
    ObjectRef checkpoints_3;
    ObjectRef checkpoints_4;
    ObjectRef checkpoints_5;
    ObjectRef checkpoints_6;
    ObjectRef checkpoints_7;
    ObjectRef checkpoints_8;
    ObjectRef checkpoints_9;
    ObjectRef checkpoints_10;
    ObjectRef traffic;
    engine::Refs<engine::Object> studends;

    void start() override;
    void on_trigger_enter(engine::Collider& zone) override;
    void on_trigger_exit(engine::Collider& zone) override;
    void on_collision_enter(const engine::Collision& contact) override;

    engine::Sequence DelayRigid();

    // Boarding and drop-off, called from the scene.
    void CUTSCENE1();
    engine::Sequence Pick_1st_Cutscene();
    void Pick2nd();
    void Drop();
    // The door button flips the door; the scripted scenes set the state they need, so a door
    // the player opened or shut before never turns their open into a shut.
    void Door();
    void OpenDoor();
    void ShutDoor();
    void home();

    static void describe(engine::Schema<Player>& s);

private:
    // Entry into a zone, one per tag; each runs as its own sequence on the bus.
    engine::Sequence emergency_stop(ObjectRef zone);
    engine::Sequence stop_voice(ObjectRef zone);
    engine::Sequence open_gate(ObjectRef zone);
    engine::Sequence release_traffic(ObjectRef zone);
    engine::Sequence drop_stop(ObjectRef zone);
    engine::Sequence goal(ObjectRef zone);
    engine::Sequence pick_stop(ObjectRef zone);
    engine::Sequence second_pick_stop(ObjectRef zone);
    engine::Sequence water(ObjectRef zone);

    engine::RigidBody& body() const;
    // Halts the bus by its drag (0.01 lets it roll again).
    void halt(double drag);
    // The door animator is the truth: the level scripts move it too.
    bool door_open() const;
    void set_door(bool open);
    void release_drag_later();
};

} // namespace game
