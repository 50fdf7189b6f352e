/*
 * Keeps game events in memory and, when a stream is set, writes each to a file as it arrives.
 * record() stamps an event with the clock's frame and game time and passes it to hold(), which
 * streams it, stores it and moves next_ on. record_repeat() uses those running indices to find an
 * equal event that is still held and count it there.
 */
#include "platform/core/trace.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace engine {

Value TraceEvent::to_value() const {
    Value v = Value::object();
    v.set("frame", frame);
    v.set("time", to_seconds(game_nanos));
    v.set("kind", kind);
    v.set("data", data);
    return v;
}

void Trace::configure(const TraceOptions& options) {
    // Opened before any member changes, so a throw leaves the old options and stream in use.
    std::unique_ptr<std::ofstream> stream;
    if (!options.stream.empty()) {
        stream = std::make_unique<std::ofstream>(options.stream, std::ios::app);
        if (!*stream)
            throw std::runtime_error("cannot write the trace to \"" + options.stream.string() + "\"");
    }
    if (options.stream != options_.stream) stream_error_.clear();
    options_ = options;
    stream_ = std::move(stream);
    while (options_.keep && events_.size() > options_.keep)
        events_.pop_front();
}

void Trace::hold(TraceEvent e) {
    if (stream_) {
        *stream_ << to_json(e.to_value()) << '\n';
        stream_->flush(); // a killed run keeps what it did up to there
        if (!*stream_) {
            stream_error_ = "cannot write the trace to \"" + options_.stream.string() + "\" (" +
                            std::strerror(errno) + ")";
            stream_.reset();
        }
    }
    events_.push_back(std::move(e));
    ++next_;
    // With keep = 3, the fourth event makes the size 4 and next_ 4; the pop then brings first() to
    // 1.
    if (options_.keep && events_.size() > options_.keep) events_.pop_front();
}

void Trace::record(std::string kind, Value data) {
    if (!options_.record) return;
    TraceEvent e;
    if (clock_) {
        e.frame = clock_->frame();
        e.game_nanos = clock_->game_nanos();
    }
    e.kind = std::move(kind);
    e.data = std::move(data);
    hold(std::move(e));
}

std::uint64_t Trace::record_repeat(std::string kind, Value data) {
    // The key uses the data as the caller gave it, before "count" goes in.
    std::string key = kind + '\n' + to_json(data);
    Repeat& r = repeats_[key];
    ++r.total;
    if (!options_.record) return r.total;
    if (r.total > 1 && r.index >= first() && r.index < next_) {
        Value& d = events_[r.index - first()].data;
        d.set("count", d.find("count")->as_int() + 1);
        return r.total;
    }
    // This is the index the new event will get, because hold() raises next_ only after storing it.
    r.index = next_;
    data.set("count", 1);
    record(std::move(kind), std::move(data));
    return r.total;
}

void Trace::clear() {
    // next_ stays, so first() now equals next_ and at() finds none of the old indices.
    events_.clear();
}

std::vector<TraceEvent> Trace::of_kind(const std::string& kind) const {
    std::vector<TraceEvent> out;
    for (auto& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

} // namespace engine
