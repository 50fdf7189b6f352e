#include "platform/core/handle.h"

#include <vector>

namespace engine {

namespace {
// Process-wide, so that static singletons outlive scenes and still read as empty afterwards.
struct Slot {
    Entity* entity = nullptr;
    std::uint32_t generation = 0;
};
struct HandleTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 stays null
    std::vector<std::uint32_t> free;
};
HandleTable& table() {
    static HandleTable t;
    return t;
}
} // namespace

Entity::Entity() {
    auto& t = table();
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

Entity::Entity(const Entity&) : Entity() {}

Entity::~Entity() {
    auto& t = table();
    auto& s = t.slots[handle_.slot];
    s.entity = nullptr;
    ++s.generation;
    t.free.push_back(handle_.slot);
}

Entity* Entity::lookup(Handle h) {
    if (h.slot == 0) return nullptr;
    auto& t = table();
    if (h.slot >= t.slots.size()) return nullptr;
    const auto& s = t.slots[h.slot];
    return s.generation == h.generation ? s.entity : nullptr;
}

void throw_missing(const char* what) {
    throw MissingReference(what);
}

} // namespace engine
