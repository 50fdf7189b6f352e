#include "platform/core/trace.h"

namespace engine {

Value TraceEvent::to_value() const {
    Value v = Value::object();
    v.set("frame", frame);
    v.set("time", to_seconds(game_nanos));
    v.set("kind", kind);
    v.set("data", data);
    return v;
}

void Trace::record(std::string kind, Value data) {
    if (!listening_) return;
    TraceEvent e;
    if (clock_) {
        e.frame = clock_->frame();
        e.game_nanos = clock_->game_nanos();
    }
    e.kind = std::move(kind);
    e.data = std::move(data);
    events_.push_back(std::move(e));
}

std::vector<TraceEvent> Trace::of_kind(const std::string& kind) const {
    std::vector<TraceEvent> out;
    for (auto& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

} // namespace engine
