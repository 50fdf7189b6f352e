/*
 * Turns an exception from a call into the game into a trace record and, unless it is a missing
 * reference, a logged error.
 */
#include "platform/core/guard.h"

#include <string>

#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine {

void report_aborted(Trace* trace, Log* log, std::string_view where, std::exception_ptr error,
                    Repeats repeats) {
    std::string what;
    bool missing = false;
    try {
        // Rethrown to sort it by type; MissingReference is also a std::exception, so its handler
        // comes first.
        std::rethrow_exception(error);
    } catch (const MissingReference& e) {
        what = e.what();
        missing = true;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown error";
    }
    std::uint64_t count = 1;
    // Counted faults reach the trace even when it is off, because the returned count decides below
    // whether to log; without a trace it stays 1.
    if (trace && (trace->on() || repeats == Repeats::Counted)) {
        Value d = Value::object();
        d.set("where", std::string(where));
        d.set("error", what);
        d.set("missing_reference", missing);
        if (repeats == Repeats::Counted)
            count = trace->record_repeat("aborted", std::move(d));
        else
            trace->record("aborted", std::move(d));
    }
    // A missing reference is part of how scenes work and is never shown; anything else is a fault.
    if (!missing && log && count <= 1) log->error("error in " + std::string(where) + ": " + what);
}

} // namespace engine
