#pragma once
// Behaviours: the game's code, attached to objects and called by the engine at fixed moments.
// Creation (awake) runs once when the object is first active; enable and disable as the
// behaviour becomes live or stops being live; start once before its first frame; update every
// frame and late_update after movement, while live. Override only the hooks you need: the
// engine visits per frame only the behaviours whose class overrides update or late_update.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/schema.h"
#include "platform/core/sequence.h"

namespace engine {

class Collider;
class Clock;
class Trace;
struct Collision;
struct PointerEvent;

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o) {}
    ~Behaviour() override;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*contact*/) {}
    virtual void on_pointer_down(const PointerEvent& /*e*/) {}
    virtual void on_drag(const PointerEvent& /*e*/) {}
    virtual void on_pointer_up(const PointerEvent& /*e*/) {}

    // Starts a sequence owned by this behaviour; its first step runs before this returns.
    // `name` lets stop_sequence(name) end it.
    SequenceHandle start_sequence(Sequence s, std::string name = {});
    // Starts the named sequence operation of this class's schema, under that name.
    SequenceHandle start_sequence(std::string_view op);
    void stop_sequence(std::string_view name);
    void stop_sequence(const SequenceHandle& h);
    void stop_all_sequences();

    // Delayed and repeating calls of an operation of this class's schema, in game time. They
    // survive disabling (not destruction); sequences do not.
    void invoke(std::string_view op, double seconds);
    void invoke_repeating(std::string_view op, double first, double every);
    void cancel_invoke(std::string_view op);
    void cancel_invoke();
    bool is_invoking(std::string_view op) const;

    // Calls an operation of this behaviour by name; a sequence operation is started on it.
    void call(std::string_view op, const Arg& arg = {});

    bool started() const { return started_; }
    Clock& clock() const;
    Trace& trace() const;

protected:
    void on_live_changed(bool live) override;
    void on_first_active() override;
    void on_destroyed() override;

private:
    friend class Scheduler;
    friend class World;
    friend class BehaviourList;
    std::uint32_t seq_head_ = 0;         // first sequence this behaviour owns (scheduler slot)
    std::uint32_t created_head_ = 0;     // first sequence its member functions made
    std::vector<std::uint32_t> invokes_; // its delayed calls (scheduler slots)
    bool started_ = false;
    bool pending_start_ = false;
    // Place in the world's update and late_update lists: group and index, -1 when absent.
    std::int32_t list_group_[2] = {-1, -1};
    std::int32_t list_index_[2] = {-1, -1};
};

// Calls an operation by name on any component; a sequence operation is started on it (it must
// be a behaviour). Throws std::invalid_argument for an unknown operation or a wrong argument.
void call_operation(Component& target, std::string_view op, const Arg& arg = {});

template <class T>
unsigned detect_hooks() {
    unsigned m = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>) m |= kHookLateUpdate;
    }
    return m;
}

template <class T>
const TypeInfo& TypeRegistry::add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->cpp_type = std::type_index(typeid(T));
    info->behaviour = std::is_base_of_v<Behaviour, T>;
    info->hooks = detect_hooks<T>();
    if constexpr (std::is_default_constructible_v<T>) info->make = [] { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T>)
        info->clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
    info->is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    info->slot = cast_slot<T>();
    TypeInfo& stored = insert(std::move(info));
    if constexpr (Describable<T>) {
        Schema<T> s(stored);
        T::describe(s);
    }
    return stored;
}

template <class T>
const TypeInfo& TypeRegistry::of() {
    if (auto* t = find(std::type_index(typeid(T)))) return *t;
    return add<T>(typeid(T).name());
}

} // namespace engine
