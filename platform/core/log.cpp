/*
 * Sends error and info lines through one helper; quiet silences stderr only, so a trace that is
 * attached and on still records level and line, and a null trace is skipped.
 */
#include "platform/core/log.h"

#include <iostream>

#include "platform/core/trace.h"

namespace engine {

static void write(Trace* trace, bool quiet, const char* level, const std::string& line) {
    if (!quiet) std::cerr << line << '\n';
    if (trace && trace->on()) {
        Value d = Value::object();
        d.set("level", level);
        d.set("line", line);
        trace->record("log", std::move(d));
    }
}

void Log::error(const std::string& line) {
    write(trace_, quiet_, "error", line);
}
void Log::info(const std::string& line) {
    write(trace_, quiet_, "info", line);
}

} // namespace engine
