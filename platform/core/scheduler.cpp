/*
 * Runs coroutine sequences and delayed calls on behalf of behaviours. start() runs a sequence up
 * to its first wait, which queues a timer through suspend(); run_due(), meant to be called as
 * frames pass, resumes those that are due, and settle() frees the ones that finished, failed or
 * were cancelled. Slots are reused, and a generation number in each timer and handle tells whether
 * it still means the same occupant. Slot 0 stands for no sequence and ends the linked lists.
 */
#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/guard.h"
#include "platform/core/trace.h"

namespace engine {

void WaitAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.scheduler->suspend(p.slot, duration, clock);
}

bool SequenceHandle::running() const {
    return s_ && s_->running(*this);
}
void SequenceHandle::stop() const {
    if (s_) s_->stop(*this);
}

Scheduler::Scheduler(const Clock& clock, Trace* trace, Log* log) : clock_(clock), trace_(trace), log_(log) {}

// Only the coroutine frames are destroyed; the behaviours' lists are not touched.
Scheduler::~Scheduler() {
    for (auto& s : seqs_)
        if (s.alive && s.h) s.h.destroy();
}

// The first step runs inside this call, so the sequence may already be over when the handle is
// returned. An empty sequence or an inactive owner gives an empty handle.
SequenceHandle Scheduler::start(Behaviour& owner, Sequence seq, std::string name) {
    if (!seq) return {};
    // A sequence belongs to a live object: one started on an inactive object never runs.
    if (!owner.object().active_in_hierarchy() || owner.object().destroy_pending()) {
        if (trace_ && trace_->on()) {
            Value d = Value::object();
            d.set("where", "start_sequence " + name);
            d.set("error", "the owner's object '" + owner.object().path() + "' is inactive");
            d.set("missing_reference", false);
            trace_->record("aborted", std::move(d));
        }
        return {};
    }
    std::uint32_t slot;
    if (!free_seqs_.empty()) {
        slot = free_seqs_.back();
        free_seqs_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(seqs_.size());
        seqs_.emplace_back();
    }
    auto h = seq.release();
    h.promise().scheduler = this;
    h.promise().slot = slot;
    SeqSlot& s = seqs_[slot];
    s.h = h;
    s.owner = &owner;
    s.name = std::move(name);
    s.alive = true;
    s.running = false;
    s.cancelled = false;
    s.prev = 0;
    // Links are slot numbers and not pointers, because seqs_ may reallocate as it grows. The new
    // sequence goes to the head of its owner's list, and below also to that of its creator, which
    // may be another behaviour.
    s.next = owner.seq_head_;
    if (s.next) seqs_[s.next].prev = slot;
    owner.seq_head_ = slot;
    s.creator = h.promise().creator;
    s.cprev = 0;
    s.cnext = 0;
    if (s.creator) {
        s.cnext = s.creator->created_head_;
        if (s.cnext) seqs_[s.cnext].cprev = slot;
        s.creator->created_head_ = slot;
    }
    ++live_;
    // Made before the first step: if that step finishes the sequence, the slot's generation moves
    // on, and a handle made afterwards could match the slot's next occupant.
    SequenceHandle handle(this, slot, s.gen);
    resume(slot);
    return handle;
}

void Scheduler::resume(std::uint32_t slot) {
    seqs_[slot].running = true;
    auto h = seqs_[slot].h;
    h.resume(); // may start further sequences: never hold a reference into seqs_ across this
    seqs_[slot].running = false;
    settle(slot);
}

// The error and the name are copied out before the slot is freed, since freeing destroys the
// promise and clears the name. A sequence neither done nor cancelled is left waiting for its
// timer.
void Scheduler::settle(std::uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (s.h.done()) {
        if (auto err = s.h.promise().error) {
            std::string where = "sequence " + (s.name.empty() ? std::string("(unnamed)") : s.name);
            free_sequence(slot);
            report_aborted(trace_, log_, where, err);
            return;
        }
        free_sequence(slot);
    } else if (s.cancelled) {
        free_sequence(slot);
    }
}

// Destroying the frame runs the destructors of the coroutine's locals, so it comes last, when the
// slot and both lists are consistent again. Raising the generation disarms timers still queued:
// one stamped 3 is skipped once the slot is at 4.
void Scheduler::free_sequence(std::uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (!s.alive) return;
    if (s.prev)
        seqs_[s.prev].next = s.next;
    else if (s.owner)
        s.owner->seq_head_ = s.next;
    if (s.next) seqs_[s.next].prev = s.prev;
    unlink_creator(slot);
    auto h = s.h;
    s.h = {};
    s.owner = nullptr;
    s.name.clear();
    s.alive = s.running = s.cancelled = false;
    s.prev = s.next = 0;
    ++s.gen;
    free_seqs_.push_back(slot);
    --live_;
    h.destroy();
}

void Scheduler::unlink_creator(std::uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (!s.creator) return;
    if (s.cprev)
        seqs_[s.cprev].cnext = s.cnext;
    else
        s.creator->created_head_ = s.cnext;
    if (s.cnext) seqs_[s.cnext].cprev = s.cprev;
    s.creator = nullptr;
    s.cprev = s.cnext = 0;
}

// A coroutine may only be destroyed while it is suspended, so one that stops itself in the middle
// of a step is just marked.
void Scheduler::stop_slot(std::uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (!s.alive) return;
    if (s.running)
        s.cancelled = true; // it ends when the step in progress reaches its next wait
    else
        free_sequence(slot);
}

void Scheduler::stop(const SequenceHandle& h) {
    if (running(h)) stop_slot(h.slot_);
}

// A cancelled sequence counts as stopped at once, even while its last step is still finishing.
bool Scheduler::running(const SequenceHandle& h) const {
    if (h.s_ != this || h.slot_ == 0 || h.slot_ >= seqs_.size()) return false;
    const SeqSlot& s = seqs_[h.slot_];
    return s.alive && s.gen == h.gen_ && !s.cancelled;
}

void Scheduler::stop_named(Behaviour& owner, std::string_view name) {
    for (std::uint32_t i = owner.seq_head_; i;) {
        // Read before stopping, because freeing the slot clears its links.
        std::uint32_t next = seqs_[i].next;
        if (seqs_[i].name == name) stop_slot(i);
        i = next;
    }
}

void Scheduler::stop_owned(Behaviour& owner) {
    for (std::uint32_t i = owner.seq_head_; i;) {
        std::uint32_t next = seqs_[i].next;
        stop_slot(i);
        i = next;
    }
}

void Scheduler::stop_created_by(Behaviour& creator) {
    // Unlinked first: a sequence in the middle of a step outlives this call, its creator does not.
    while (std::uint32_t i = creator.created_head_) {
        unlink_creator(i);
        stop_slot(i);
    }
}

void Scheduler::push(std::vector<Timer>& heap, Timer t) {
    heap.push_back(t);
    std::push_heap(heap.begin(), heap.end(), Later{});
}

void Scheduler::suspend(std::uint32_t slot, Nanos duration, WaitClock clock) {
    SeqSlot& s = seqs_[slot];
    if (s.cancelled) return; // settle() ends it as soon as this step returns
    if (duration < 0) duration = 0;
    // The frame stamp keeps even a wait of zero from ending in the frame that asked for it: queued
    // in frame 10, it is resumed in frame 11 at the earliest.
    Timer t{0, order_++, clock_.frame(), slot, s.gen, Kind::Sequence};
    switch (clock) {
    case WaitClock::NextFrame:
        next_frame_.push_back(t);
        break;
    case WaitClock::Game:
        t.due = clock_.game_nanos() + duration;
        push(game_, t);
        break;
    case WaitClock::Real:
        t.due = clock_.real_nanos() + duration;
        push(real_, t);
        break;
    }
}

// Delays count on the game clock, and a negative delay is taken as 0. An interval of 0 or less
// means a single call.
void Scheduler::invoke(Behaviour& owner, std::string_view op, Nanos delay, Nanos every) {
    std::uint32_t slot;
    if (!free_invokes_.empty()) {
        slot = free_invokes_.back();
        free_invokes_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(invokes_.size());
        invokes_.emplace_back();
    }
    InvokeSlot& iv = invokes_[slot];
    iv.owner = &owner;
    iv.op = std::string(op);
    iv.every = every > 0 ? every : 0;
    iv.alive = true;
    owner.invokes_.push_back(slot);
    push(game_, Timer{clock_.game_nanos() + std::max<Nanos>(delay, 0), order_++, clock_.frame(), slot, iv.gen,
                      Kind::Invoke});
}

void Scheduler::free_invoke(std::uint32_t slot) {
    InvokeSlot& iv = invokes_[slot];
    if (!iv.alive) return;
    auto& mine = iv.owner->invokes_;
    mine.erase(std::remove(mine.begin(), mine.end(), slot), mine.end());
    iv.alive = false;
    iv.owner = nullptr;
    iv.op.clear();
    ++iv.gen;
    free_invokes_.push_back(slot);
}

// An empty op cancels every call of this owner, just as is_invoking() takes it to mean any call.
void Scheduler::cancel_invoke(Behaviour& owner, std::string_view op) {
    auto mine = owner.invokes_; // free_invoke edits the owner's list
    for (auto slot : mine)
        if (op.empty() || invokes_[slot].op == op) free_invoke(slot);
}

bool Scheduler::is_invoking(const Behaviour& owner, std::string_view op) const {
    for (auto slot : owner.invokes_)
        if (op.empty() || invokes_[slot].op == op) return true;
    return false;
}

void Scheduler::fire_invoke(const Timer& t) {
    InvokeSlot& iv = invokes_[t.slot];
    if (!iv.alive || iv.gen != t.gen) return;
    Behaviour* owner = iv.owner;
    std::string op = iv.op;
    // A repeating call is queued again before it runs, so that it can cancel itself: that raises
    // the generation and the new timer goes stale. The next time counts from the due time and not
    // from now, so lateness does not add up: due at 100, every 50, fired at 120, it is next due at
    // 150.
    if (iv.every > 0)
        push(game_, Timer{t.due + iv.every, order_++, clock_.frame(), t.slot, t.gen, Kind::Invoke});
    else
        free_invoke(t.slot);
    guarded(trace_, log_, "delayed call " + op, [&] { owner->call(op); });
}

// Timers queued during this frame wait for a later one, so a repeating call that has fallen behind
// catches up by one call a frame instead of looping here.
void Scheduler::run_heap(std::vector<Timer>& heap, Nanos now) {
    const auto frame = clock_.frame();
    while (!heap.empty() && heap.front().due <= now && heap.front().frame < frame) {
        // Taken off the heap before it is acted on, since the call or step may push new timers
        // onto the same heap.
        std::pop_heap(heap.begin(), heap.end(), Later{});
        Timer t = heap.back();
        heap.pop_back();
        if (t.kind == Kind::Invoke) {
            fire_invoke(t);
        } else if (t.slot < seqs_.size() && seqs_[t.slot].alive && seqs_[t.slot].gen == t.gen &&
                   !seqs_[t.slot].cancelled) {
            resume(t.slot);
        }
    }
}

void Scheduler::run_due() {
    const auto frame = clock_.frame();
    due_now_.clear();
    // Swapped out first, because resumed sequences append to next_frame_ while this list is being
    // walked.
    due_now_.swap(next_frame_);
    for (const Timer& t : due_now_) {
        if (t.frame >= frame) {
            next_frame_.push_back(t); // asked for during this frame: the next one
        } else if (t.slot < seqs_.size() && seqs_[t.slot].alive && seqs_[t.slot].gen == t.gen &&
                   !seqs_[t.slot].cancelled) {
            resume(t.slot);
        }
    }
    run_heap(game_, clock_.game_nanos());
    run_heap(real_, clock_.real_nanos());
}

} // namespace engine
