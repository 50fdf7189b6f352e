#pragma once
// Engine parts that take part in the frame: physics steps, input, rendering. A world creates
// each kind on first use (world.system<PhysicsWorld>()).
namespace engine {

class Scene;

class System {
public:
    virtual ~System() = default;
    // Frame step 3, before the UI events.
    virtual void input_step() {}
    // Frame step 4, at the fixed rate in game time.
    virtual void fixed_step(double /*dt*/) {}
    // Frame step 8.
    virtual void render() {}
    // The current scene is about to go; its components are still there.
    virtual void scene_unloading(Scene& /*scene*/) {}
};

} // namespace engine
