#pragma once
// Reading a trace as busgame autoplay --trace writes it: one JSON event a line.
#include <functional>
#include <istream>
#include <string>

#include "platform/core/value.h"

namespace app {

struct TraceEvent {
    double time;
    std::string kind;
    engine::Value data; // an empty object when the event has none
    std::string str(const char* key) const {
        const engine::Value* v = data.find(key);
        return v && v->is_string() ? v->as_string() : "";
    }
    double number(const char* key, double otherwise = 0) const {
        const engine::Value* v = data.find(key);
        return v && v->is_number() ? v->as_number() : otherwise;
    }
    bool has_number(const char* key) const {
        const engine::Value* v = data.find(key);
        return v && v->is_number();
    }
    bool flag(const char* key) const {
        const engine::Value* v = data.find(key);
        return v && v->is_bool() && v->as_bool();
    }
};

// Hands every event of the stream to `each`, in order. Returns how many lines were not events
// (not JSON, or without a kind and a time); blank lines are neither.
inline int read_trace(std::istream& in, const std::function<void(TraceEvent&&)>& each) {
    int malformed = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        engine::Value v;
        try {
            v = engine::parse_json(line);
        } catch (const std::exception&) {
            ++malformed;
            continue;
        }
        const engine::Value* kind = v.find("kind");
        const engine::Value* time = v.find("time");
        if (!v.is_object() || !kind || !kind->is_string() || !time || !time->is_number()) {
            ++malformed;
            continue;
        }
        const engine::Value* data = v.find("data");
        each({time->as_number(), kind->as_string(), data ? *data : engine::Value::object()});
    }
    return malformed;
}

} // namespace app
