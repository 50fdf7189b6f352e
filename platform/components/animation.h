#pragma once
// Animators: integer and boolean parameters, and the poses they drive. A pose says which child
// moves where (local position and rotation) and in how long when a parameter takes a value, so a
// door swings on "door" = 1 and shuts on "door" = 2. Poses advance with the fixed physics step in
// game time, only while the animator is live: a disabled animator freezes its children mid-move.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

class Animator : public Component {
public:
    enum class Kind { Int, Bool };
    struct Pose {
        std::string parameter;
        int value = 0;      // a boolean parameter's true is 1
        std::string target; // a descendant's path ("Arm/Boom"); empty: the animator's own object
        std::optional<Vec3> position;
        std::optional<Quat> rotation;
        double duration = 0.5; // seconds of game time; 0 jumps at once
    };
    std::vector<Pose> poses;

    // A parameter kind the animator does not declare is never set: setting "door" as a boolean on
    // an animator that declares it as an integer changes nothing.
    void declare(const std::string& name, Kind kind);
    bool declares(const std::string& name, Kind kind) const;
    void set_integer(const std::string& name, int value);
    void set_bool(const std::string& name, bool value);
    int get_integer(const std::string& name) const;
    bool get_bool(const std::string& name) const;
    // Whether any pose is still on its way.
    bool moving() const { return !moves_.empty(); }

    static void describe(Schema<Animator>& s);

private:
    friend class AnimatorSystem;
    struct Param {
        Kind kind;
        int value = 0;
    };
    struct Move {
        Ref<Object> target;
        Vec3 from_position, to_position;
        Quat from_rotation, to_rotation;
        double duration = 0, elapsed = 0;
    };
    void changed(const std::string& name, int value);
    // Advances every move by dt; false once none is left.
    bool step(double dt);

    std::map<std::string, Param> params_;
    std::vector<Move> moves_;
};

// The animators whose poses are moving; the rest cost nothing per step.
class AnimatorSystem : public System {
public:
    explicit AnimatorSystem(World&) {}
    void fixed_step(double dt) override;

private:
    friend class Animator;
    std::vector<Ref<Animator>> moving_;
};

} // namespace engine
