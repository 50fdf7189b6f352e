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

// Calls made every frame fail the same way every frame: Counted records such a fault once and
// counts it (and logs it once), so that the trace and the log stay flat.
enum class Repeats { Each, Counted };

// Records an exception that ended a call made into the game. `where` names the call.
void report_aborted(Trace* trace, Log* log, std::string_view where, std::exception_ptr error,
                    Repeats repeats = Repeats::Each);

// `where` is text, or a function making it: it is only built when something went wrong.
template <class W, class F>
void guarded(Trace* trace, Log* log, W&& where, F&& f, Repeats repeats = Repeats::Each) {
    try {
        f();
    } catch (...) {
        if constexpr (std::is_invocable_v<W>)
            report_aborted(trace, log, std::string(where()), std::current_exception(), repeats);
        else
            report_aborted(trace, log, std::string_view(where), std::current_exception(), repeats);
    }
}

} // namespace engine
