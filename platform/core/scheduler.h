#pragma once
// Waiting sequences and delayed calls sit in timer queues ordered by due time, so a thousand
// idle ones cost nothing per frame. Slots are reused, so loops that restart themselves for
// hours keep memory flat.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/coroutine.h"
#include "platform/core/sequence.h"

namespace engine {

class Behaviour;
class Trace;
class Log;

class Scheduler {
public:
    Scheduler(const Clock& clock, Trace* trace, Log* log);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    SequenceHandle start(Behaviour& owner, Sequence s, std::string name);
    void stop(const SequenceHandle& h);
    void stop_named(Behaviour& owner, std::string_view name);
    void stop_owned(Behaviour& owner);
    // Sequences made by a behaviour's member functions end when it is destroyed, whoever owns them.
    void stop_created_by(Behaviour& creator);
    bool running(const SequenceHandle& h) const;

    void invoke(Behaviour& owner, std::string_view op, Nanos delay, Nanos every);
    void cancel_invoke(Behaviour& owner, std::string_view op); // empty op: all of them
    bool is_invoking(const Behaviour& owner, std::string_view op) const;

    // Frame step: resumes the sequences whose wait is over and runs due delayed calls.
    void run_due();

    std::size_t live_sequences() const { return live_; }
    std::size_t queued_timers() const { return game_.size() + real_.size() + next_frame_.size(); }

    // Used by the awaiters.
    void suspend(std::uint32_t slot, Nanos duration, WaitClock clock);

private:
    struct SeqSlot {
        Sequence::Handle h;
        Behaviour* owner = nullptr;
        std::string name;
        std::uint32_t gen = 1;
        std::uint32_t prev = 0, next = 0; // the owner's list
        // The behaviour whose member function made it, and that one's list: destroying it ends
        // just these, without a look at anyone else's.
        Behaviour* creator = nullptr;
        std::uint32_t cprev = 0, cnext = 0;
        bool alive = false, running = false, cancelled = false;
    };
    struct InvokeSlot {
        Behaviour* owner = nullptr;
        std::string op;
        Nanos every = 0;
        std::uint32_t gen = 1;
        bool alive = false;
    };
    enum class Kind : std::uint8_t { Sequence, Invoke };
    struct Timer {
        Nanos due;
        std::uint64_t order; // ties keep the order in which they were queued
        std::uint64_t frame; // queued in this frame: not due before the next one
        std::uint32_t slot, gen;
        Kind kind;
    };
    struct Later {
        bool operator()(const Timer& a, const Timer& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };

    void resume(std::uint32_t slot);
    void settle(std::uint32_t slot);
    void free_sequence(std::uint32_t slot);
    void unlink_creator(std::uint32_t slot);
    void stop_slot(std::uint32_t slot);
    void fire_invoke(const Timer& t);
    void free_invoke(std::uint32_t slot);
    void push(std::vector<Timer>& heap, Timer t);
    void run_heap(std::vector<Timer>& heap, Nanos now);

    const Clock& clock_;
    Trace* trace_;
    Log* log_;
    std::vector<SeqSlot> seqs_{SeqSlot{}};
    std::vector<std::uint32_t> free_seqs_;
    std::vector<InvokeSlot> invokes_{InvokeSlot{}};
    std::vector<std::uint32_t> free_invokes_;
    std::vector<Timer> game_, real_;
    std::vector<Timer> next_frame_, due_now_;
    std::uint64_t order_ = 0;
    std::size_t live_ = 0;
};

} // namespace engine
