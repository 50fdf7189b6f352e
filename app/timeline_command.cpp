// busgame timeline: reads a trace and writes its picture (app/timeline.h).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/timeline.h"
#include "app/trace_file.h"

namespace app {

namespace {

struct TimelineArgs {
    std::string trace;
    std::string out;
};

// Throws instead of calling exit, so the stack unwinds and open files are closed.
// CLI::RuntimeError(2) carries the exit status, and because control never comes back, callers need
// no return after a refusal.
[[noreturn]] void refuse(const std::string& line) {
    std::cerr << "busgame timeline: " << line << '\n';
    throw CLI::RuntimeError(2);
}

void run_timeline(const TimelineArgs& args) {
    std::string text;
    try {
        // The whole trace is read and drawn before the output is opened, so an unreadable or
        // oversized trace leaves an existing picture untouched.
        text = engine::read_file(args.trace, kMaxTraceBytes);
    } catch (const engine::FileError& e) {
        refuse(e.what());
    }
    Timeline t = draw_timeline(text, "Timeline of " + std::filesystem::path(args.trace).filename().string());
    // This has to come before the ofstream below, which truncates its file on opening.
    if (t.svg.empty()) refuse(args.trace + " holds no events");
    std::ofstream out(args.out);
    if (!out) refuse("-o " + args.out + " cannot be written");
    out << t.svg;
    // Pushes the buffered text out while a failure, such as a full disk, can still be reported;
    // the stream's destructor would swallow it.
    if (!out.flush()) refuse("-o " + args.out + " cannot be written");
    std::cout << "timeline: " << t.runs << " runs -> " << args.out << '\n';
    if (t.malformed)
        std::cerr << "busgame timeline: skipped " << t.malformed << " lines that are not trace events\n";
    for (auto& [kind, n] : t.unknown)
        std::cerr << "busgame timeline: skipped " << n << " events of unknown kind \"" << kind << "\"\n";
}

} // namespace

void add_timeline_command(CLI::App& app, GlobalOptions& options) {
    // The callback runs during parsing, after this function has returned, so it shares ownership
    // of the strings the options are bound to. The captured options reference must outlive the
    // parse too.
    auto args = std::make_shared<TimelineArgs>();
    auto* cmd = app.add_subcommand(
        "timeline",
        "Draw a run's trace (busgame autoplay --trace) per level on a time axis as SVG: the bus's speed, "
        "zones entered, voice lines and sounds, panels, the driving controls hidden, the clock stopped, "
        "story scenes and skips, presses, saved keys; each mark's tooltip has its exact game time. Events "
        "of kinds it does not know are listed on stderr");
    cmd->add_option("TRACE", args->trace, "The trace, one JSON event a line")->required();
    cmd->add_option("-o,--output", args->out, "The SVG file to write")->required();
    cmd->callback([&options, args] {
        check_output("timeline", "-o " + args->out, args->out, options);
        run_timeline(*args);
    });
}

} // namespace app
