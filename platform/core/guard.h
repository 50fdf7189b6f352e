#pragma once
// The boundary of every call the engine makes into the game: a missing reference ends that call
// and is recorded in the trace; the game goes on.
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class Trace;
class Log;

// Records an exception that ended a call made into the game. `where` names the call.
void report_aborted(Trace* trace, Log* log, std::string_view where, std::exception_ptr error);

// `where` is text, or a function making it: it is only built when something went wrong.
template <class W, class F>
void guarded(Trace* trace, Log* log, W&& where, F&& f) {
    try {
        f();
    } catch (...) {
        if constexpr (std::is_invocable_v<W>)
            report_aborted(trace, log, std::string(where()), std::current_exception());
        else
            report_aborted(trace, log, std::string_view(where), std::current_exception());
    }
}

} // namespace engine
