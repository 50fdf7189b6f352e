/*
 * Gives each entity a slot in the shared table while it lives, reusing the last freed slot first.
 */
#include "platform/core/handle.h"

#include <vector>

namespace engine {

constinit handle_detail::Table handle_detail::table;

Entity::Entity() {
    auto& t = handle_detail::table;
    if (t.slots.empty()) t.slots.emplace_back(); // slot 0 stays null
    std::uint32_t slot;
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[slot].entity = this;
    handle_ = {slot, t.slots[slot].generation};
}

// A copy registers as a new entity with its own handle.
Entity::Entity(const Entity&) : Entity() {}

Entity::~Entity() {
    auto& t = handle_detail::table;
    auto& s = t.slots[handle_.slot];
    s.entity = nullptr;
    // A handle {3, 0} stops matching once slot 3 is at generation 1, even when another entity
    // takes the slot.
    ++s.generation;
    t.free.push_back(handle_.slot);
}

void throw_missing(const char* what) {
    throw MissingReference(what);
}

} // namespace engine
