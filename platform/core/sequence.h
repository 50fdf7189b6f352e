#pragma once
// Timed sequences: C++20 coroutines returning Sequence. A sequence is started by a behaviour,
// runs its first step inside the start call, and belongs to that behaviour: it ends for good when
// the behaviour stops being live (disabled, its object deactivated or destroyed, its scene
// unloaded). `co_await wait(s)` resumes at the first frame whose game time is at least the
// time of the frame the wait began plus s (and never in the same frame); `wait_real(s)` counts
// real time; `next_frame()` resumes next frame.
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/coroutine.h"

namespace engine {

class Behaviour;
class Scheduler;

class [[nodiscard]] Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        // The behaviour whose member function made this sequence; it ends if that one is destroyed.
        Behaviour* creator = nullptr;
        std::exception_ptr error;

        promise_type() = default;
        // Asked through pointers, which also answers (no) for a lambda's closure, still
        // incomplete inside its body. Put as is_base_of_v<Behaviour, Self>, GCC 12 never chose this
        // constructor, and no sequence ever knew its creator.
        template <class Self, class... Args>
        requires std::is_convertible_v < std::remove_cvref_t<Self>
        *, Behaviour* > explicit promise_type(Self& self, Args&&...) : creator(&self) {}

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    // A sequence that was never started is simply dropped.
    ~Sequence() {
        if (h_) h_.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

enum class WaitClock : std::uint8_t { Game, Real, NextFrame };

struct WaitAwaiter {
    Nanos duration;
    WaitClock clock;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait(double seconds) {
    return {to_nanos(seconds), WaitClock::Game};
}
// So that wait(0) is ours and not the C library's wait(int*).
inline WaitAwaiter wait(int seconds) {
    return wait(static_cast<double>(seconds));
}
inline WaitAwaiter wait_real(double seconds) {
    return {to_nanos(seconds), WaitClock::Real};
}
inline WaitAwaiter next_frame() {
    return {0, WaitClock::NextFrame};
}

// Names a started sequence; stays valid (reads as not running) after it ends.
class SequenceHandle {
public:
    SequenceHandle() = default;
    SequenceHandle(Scheduler* s, std::uint32_t slot, std::uint32_t gen) : s_(s), slot_(slot), gen_(gen) {}
    bool running() const;
    void stop() const;
    explicit operator bool() const { return running(); }

private:
    friend class Scheduler;
    Scheduler* s_ = nullptr;
    std::uint32_t slot_ = 0, gen_ = 0;
};

} // namespace engine
