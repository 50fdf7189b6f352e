#pragma once
// Handles: the game holds objects and components only through Ref<T>. A handle to nothing, or
// to something destroyed, is missing, and using it throws MissingReference, which the engine
// catches at the boundary of every call it makes into the game. Handles and the table behind
// them belong to the main thread, as the world and its trace do: nothing here locks.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Handle {
    std::uint32_t slot = 0; // 0 is the null handle
    std::uint32_t generation = 0;
    friend bool operator==(Handle, Handle) = default;
};

// Anything a handle can name: scene objects and components. Registering on construction and
// releasing on destruction is what makes stale handles read as missing.
class Entity {
public:
    Entity();
    Entity(const Entity&);
    Entity& operator=(const Entity&) { return *this; } // identity is never copied
    virtual ~Entity();
    Handle handle() const { return handle_; }
    // What a missing handle error calls this kind of thing ("object", "Animator", ...).
    virtual std::string describe_kind() const = 0;

    // The live entity behind a handle, or null.
    static Entity* lookup(Handle h);

private:
    Handle handle_;
};

namespace handle_detail {
// Process-wide, so that static singletons outlive scenes and still read as empty afterwards.
// Constant-initialised, so that it is there before any entity and goes after every one; slot 0
// (the null handle) is made with the first entity.
struct Slot {
    Entity* entity = nullptr;
    std::uint32_t generation = 0;
};
struct Table {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
};
extern constinit Table table;
} // namespace handle_detail

// Inline: handles are read everywhere, many times a frame.
inline Entity* Entity::lookup(Handle h) {
    const auto& slots = handle_detail::table.slots;
    if (h.slot == 0 || h.slot >= slots.size()) return nullptr;
    const auto& s = slots[h.slot];
    return s.generation == h.generation ? s.entity : nullptr;
}

[[noreturn]] void throw_missing(const char* what);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? p->handle() : Handle{}) {}
    Ref(T& p) : h_(p.handle()) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& o) : h_(o.handle()) {}
    static Ref from_handle(Handle h) {
        Ref r;
        r.h_ = h;
        return r;
    }

    // Null when missing; never throws.
    T* get() const { return static_cast<T*>(Entity::lookup(h_)); }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    explicit operator bool() const { return get() != nullptr; }
    bool missing() const { return get() == nullptr; }
    Handle handle() const { return h_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.h_ == b.h_; }

private:
    T& deref() const {
        if (T* p = get()) return *p;
        throw_missing(h_.slot == 0 ? "unset reference" : "reference to a destroyed thing");
    }
    Handle h_;
};

// An array of handles, as scene data fills it. Indexing past the end is a missing reference.
template <class T>
class Refs {
public:
    Refs() = default;
    Refs(std::initializer_list<Ref<T>> items) : items_(items) {}
    Ref<T>& operator[](std::size_t i) { return checked(i); }
    const Ref<T>& operator[](std::size_t i) const { return const_cast<Refs*>(this)->checked(i); }
    Ref<T>& at(std::size_t i) { return checked(i); }
    std::size_t size() const { return items_.size(); }
    int length() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    void push_back(Ref<T> r) { items_.push_back(r); }
    void clear() { items_.clear(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::vector<Ref<T>>& items() { return items_; }
    const std::vector<Ref<T>>& items() const { return items_; }

private:
    Ref<T>& checked(std::size_t i) {
        if (i >= items_.size())
            throw MissingReference("index " + std::to_string(i) + " past the end of an array of " +
                                   std::to_string(items_.size()));
        return items_[i];
    }
    std::vector<Ref<T>> items_;
};

} // namespace engine
