#pragma once
// The journal of everything the game does to the outside world: sounds, adverts, analytics,
// scene loads, preference writes, opened addresses, log lines, quits and aborted calls.
// Tests assert on it and the automation driver returns it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/value.h"

namespace engine {

struct TraceEvent {
    std::uint64_t frame = 0;
    Nanos game_nanos = 0;
    std::string kind;
    Value data;
    Value to_value() const;
};

class Trace {
public:
    explicit Trace(const Clock* clock = nullptr) : clock_(clock) {}
    void set_clock(const Clock* clock) { clock_ = clock; }

    // Nothing is kept while nobody listens; callers that build costly data check on() first.
    bool on() const { return listening_; }
    void set_listening(bool on) { listening_ = on; }

    void record(std::string kind, Value data = {});

    const std::vector<TraceEvent>& events() const { return events_; }
    std::size_t size() const { return events_.size(); }
    void clear() { events_.clear(); }
    // Events of one kind, in order.
    std::vector<TraceEvent> of_kind(const std::string& kind) const;

private:
    const Clock* clock_;
    bool listening_ = true;
    std::vector<TraceEvent> events_;
};

} // namespace engine
