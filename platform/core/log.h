#pragma once
// The error log: one line per message, to stderr (unless quiet) and to the trace.
#include <string>

namespace engine {

class Trace;

class Log {
public:
    explicit Log(Trace* trace = nullptr, bool quiet = false) : trace_(trace), quiet_(quiet) {}
    void set_trace(Trace* trace) { trace_ = trace; }
    void set_quiet(bool q) { quiet_ = q; }
    void error(const std::string& line);
    void info(const std::string& line);

private:
    Trace* trace_;
    bool quiet_;
};

} // namespace engine
