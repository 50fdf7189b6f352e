#pragma once
// The journal of everything the game does to the outside world: sounds, adverts, analytics,
// scene loads, preference writes, opened addresses, log lines, quits and aborted calls.
// Tests assert on it and the automation driver returns it.
//
// The trace belongs to the main thread, like the world and its handles: nothing here locks.
// Another thread (the audio device's callback) only queues work for the main thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/value.h"

namespace engine {

struct OpInfo;

struct TraceEvent {
    std::uint64_t frame = 0;
    Nanos game_nanos = 0;
    std::string kind;
    Value data;
    Value to_value() const;
};

// How much of the run the trace keeps. Headless runs (the driver, autoplay, tests) record
// everything; the window records nothing unless asked, so that an hour of play stays flat.
struct TraceOptions {
    bool record = true;
    std::size_t keep = 0;         // 0: hold every event; n: a ring of the last n
    std::filesystem::path stream; // not empty: every event also goes there, one JSON object a line
};

class Trace {
public:
    explicit Trace(const Clock* clock = nullptr) : clock_(clock) {}
    void set_clock(const Clock* clock) { clock_ = clock; }

    // Throws std::runtime_error when the stream file cannot be opened (nothing changes then).
    void configure(const TraceOptions& options);
    const TraceOptions& options() const { return options_; }
    // Why the stream stopped ("" while it writes): a full disk, /dev/full. The events stay held;
    // whoever gave the file reports it.
    const std::string& stream_error() const { return stream_error_; }

    // Nothing is kept while nobody listens; callers that build costly data check on() first.
    bool on() const { return options_.record; }
    void set_listening(bool on) { options_.record = on; }

    void record(std::string kind, Value data = {});
    // For a fault that can repeat every frame: an event equal to one recorded this way and still
    // held raises that one's "count" in its data instead of adding another. A stream holds the
    // first one only. `data` is an object. Returns how often it happened in the whole run, also
    // while not recording, so that callers can report a repeating fault once.
    std::uint64_t record_repeat(std::string kind, Value data);

    // The held events, oldest first.
    const std::deque<TraceEvent>& events() const { return events_; }
    std::size_t size() const { return events_.size(); }
    // Every event recorded gets the next index, so indices stay valid while a ring drops the
    // oldest: first() is the oldest still held, next() the index the next event will get.
    std::uint64_t first() const { return next_ - events_.size(); }
    std::uint64_t next() const { return next_; }
    const TraceEvent* at(std::uint64_t index) const {
        return index >= first() && index < next_ ? &events_[index - first()] : nullptr;
    }
    // Drops every held event; indices go on from where they were.
    void clear();
    // Events of one kind, in order.
    std::vector<TraceEvent> of_kind(const std::string& kind) const;

    // Calls of operations made by name (bindings, cues, delayed calls, sequences started by
    // name, the driver), counted while recording.
    void count_call(const OpInfo& op) {
        if (options_.record) ++calls_[&op];
    }
    std::uint64_t calls(const OpInfo& op) const {
        auto it = calls_.find(&op);
        return it == calls_.end() ? 0 : it->second;
    }

private:
    void hold(TraceEvent e);

    const Clock* clock_;
    TraceOptions options_;
    std::deque<TraceEvent> events_;
    std::uint64_t next_ = 0;
    std::unique_ptr<std::ofstream> stream_;
    std::string stream_error_;
    struct Repeat {
        std::uint64_t index = 0; // of the event that counts it
        std::uint64_t total = 0;
    };
    std::unordered_map<std::string, Repeat> repeats_; // by kind and data
    std::unordered_map<const OpInfo*, std::uint64_t> calls_;
};

} // namespace engine
