#pragma once
// Reading a trace as busgame autoplay --trace writes it: one JSON event a line.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/file.h"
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

// The largest trace read: a playthrough of the whole game writes under half a megabyte.
inline constexpr std::size_t kMaxTraceBytes = 64u << 20;

// Hands every event of the text to `each`, in order. Returns how many lines were not events
// (not JSON, or without a kind and a finite time); blank lines are neither.
inline int read_trace(std::string_view text, const std::function<void(TraceEvent&&)>& each) {
    int malformed = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        std::string_view line =
            text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        engine::Value v;
        try {
            v = engine::parse_json(line);
        } catch (const std::exception&) {
            ++malformed;
            continue;
        }
        const engine::Value* kind = v.find("kind");
        const engine::Value* time = v.find("time");
        if (!v.is_object() || !kind || !kind->is_string() || !time || !time->is_number() ||
            !std::isfinite(time->as_number())) {
            ++malformed;
            continue;
        }
        const engine::Value* data = v.find("data");
        each({time->as_number(), kind->as_string(), data ? *data : engine::Value::object()});
    }
    return malformed;
}

// The same for a file; throws engine::FileError naming it when it cannot be read or is too big.
inline int read_trace_file(const std::filesystem::path& file, const std::function<void(TraceEvent&&)>& each) {
    return read_trace(engine::read_file(file, kMaxTraceBytes), each);
}

} // namespace app
