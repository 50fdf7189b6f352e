#pragma once
// Input as the game reads it: named axes ("Mouse X", "Mouse Y", "Horizontal", "Vertical"),
// touches, keys, a mobile-device flag, and pointer press/drag/release delivered to the
// behaviours of the object under the pointer. The window and the driver feed it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

struct PointerEvent {
    Vec2 position; // pixels
    Vec2 delta;    // since the last event of this pointer
};

struct Touch {
    Vec2 position;
    Vec2 delta; // movement this frame
};

class Input : public System {
public:
    explicit Input(World& world) : world_(world) {}

    double axis(std::string_view name) const;
    // Held until changed; mouse axes are movement, so set them again each frame or clear them.
    // Every change that comes from outside the game is told to the world's recorder.
    void set_axis(const std::string& name, double value);
    void clear_axes();

    bool key(std::string_view name) const;
    void set_key(const std::string& name, bool down);

    const std::vector<Touch>& touches() const { return touches_; }
    void set_touches(std::vector<Touch> t);

    bool mobile() const { return mobile_; }
    void set_mobile(bool m);

    Vec2 pointer_position() const { return pointer_; }
    // Delivered at once to every live behaviour of `target`.
    void pointer_down(Object& target, Vec2 position);
    void drag(Object& target, Vec2 position);
    void pointer_up(Object& target, Vec2 position);

private:
    template <class F>
    void deliver(Object& target, F&& f);
    World& world_;
    std::map<std::string, double, std::less<>> axes_;
    std::map<std::string, bool, std::less<>> keys_;
    std::vector<Touch> touches_;
    bool mobile_ = false;
    Vec2 pointer_;
};

} // namespace engine
