// busgame autoplay: the command line of the game's own player (game/autoplay) and its table.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "game/autoplay/autoplay.h"
#include "game/level_index.h"
#include "platform/automation/recording.h"
#include "platform/automation/run_watch.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"

namespace app {

namespace {

using WallClock = std::chrono::steady_clock;

constexpr int kLevels = game::kLevelCount;

// The member initialisers double as the defaults the help shows through capture_default_str.
// levels stays as typed text until the callback parses it, so a bad list is refused with this
// command's own message. An empty trace or record means that no such file is written.
struct AutoplayOptions {
    std::string levels = "1-10";
    double level_limit = 600;
    std::string trace;
    std::uint64_t seed = 0;
    bool real_time = false;
    bool skip_stories = true;
    std::string record;
};

// Exit code 2 marks a run refused before it began, while 1 is left for a run that was played and
// fell short. CLI::RuntimeError derives from std::runtime_error, so call this from a catch handler
// or outside a try: inside a try that catches std::exception the exit code would be swallowed.
[[noreturn]] void refuse(const std::string& line) {
    std::cerr << "busgame autoplay: " << line << '\n';
    throw CLI::RuntimeError(2);
}

// Strips spaces and tabs only. For "  3 " both searches stop at index 2, giving substr(2, 1), "3";
// text that is blank throughout has no first character to find and gives "".
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The whole text must be consumed: "3x" stops short of end and "99999999999" reports out of range,
// so both give nullopt. from_chars accepts no leading blank or plus sign, which is why callers
// trim first. A minus is accepted, so the caller has to check the range.
std::optional<int> whole_number(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// "1-10", "3", "1,4,7-9": the levels to play, in order, each once. Throws the line to show.
std::vector<int> parse_levels(const std::string& text) {
    // The set sorts the levels and drops repeats: "7-9,1,8" becomes 1, 7, 8, 9.
    std::set<int> chosen;
    std::stringstream items(text);
    std::string item;
    auto bad = [&](const std::string& why) -> std::runtime_error {
        return std::runtime_error("--levels " + text + ": " + why);
    };
    // Both single levels and range ends pass through here, so the trimming allows "2 - 5" and the
    // bounds check covers each number before a range is expanded.
    auto level = [&](const std::string& s) {
        auto n = whole_number(trim(s));
        if (!n) throw bad("\"" + trim(s) + "\" is not a level number (write e.g. 3, 2-5 or 1,4,7-9)");
        if (*n < 1 || *n > kLevels)
            throw bad("there is no level " + std::to_string(*n) + " (levels are 1 to " +
                      std::to_string(kLevels) + ")");
        return *n;
    };
    while (std::getline(items, item, ',')) {
        // A dash at index 0 is read as a sign, not as a range, so "-3" is refused as a level that
        // does not exist. An item left empty, as in "1,,3", has no dash either and is refused by
        // level() as not a number.
        auto dash = item.find('-', item.find_first_not_of(" \t"));
        if (dash == std::string::npos || dash == 0) {
            chosen.insert(level(item));
            continue;
        }
        // For "2-5" the halves are "2" and "5". Only the first dash splits, so "1-2-3" leaves
        // "2-3" on the right, which is not a whole number and is refused. Equal ends such as "4-4"
        // give one level.
        int from = level(item.substr(0, dash)), to = level(item.substr(dash + 1));
        if (from > to)
            throw bad("\"" + trim(item) + "\" runs backwards (write " + std::to_string(to) + "-" +
                      std::to_string(from) + ")");
        for (int l = from; l <= to; ++l)
            chosen.insert(l);
    }
    // getline yields no empty item after a final comma, so "1,2," would pass as 1 and 2 without
    // the test on the last character.
    if (chosen.empty() || text.empty() || text.back() == ',') throw bad("no level chosen");
    return {chosen.begin(), chosen.end()};
}

// The resident set's high-water mark, in MB (0 where /proc is not there).
double peak_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The figure is in kB and stod stops at the unit: "VmHWM:  204800 kB" gives 204800, hence 200
    // MB.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// std::to_string has a fixed six decimals, so the text is formatted here: fixed(12.34, 1) gives
// "12.3".
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The levels' table and the summary lines; the exit code: 0 only when every level completed.
int print_report(const game::AutoplayReport& report, double game, double wall) {
    using Outcome = game::LevelResult::Outcome;
    std::cout << report.hub << '\n';
    // Starts at the length of the heading "result" and grows to the longest result, so that the
    // heading and the rows share one column width.
    int width = 6;
    for (auto& r : report.levels)
        width = std::max(width, static_cast<int>(r.result().size()));
    std::printf("%5s  %-*s  %10s  %5s  %11s  %12s  %9s\n", "level", width, "result", "game time", "stops",
                "voice lines", "missing refs", "real time");
    int completed = 0;
    // Points into report.levels, so it is valid only while the report lives. Staying null is what
    // gives exit code 0.
    const game::LevelResult* first_bad = nullptr;
    for (auto& r : report.levels) {
        std::printf("%5d  %-*s  %8.1f s  %5s  %11d  %12d  %7.2f s\n", r.level, width, r.result().c_str(),
                    r.game_time, (std::to_string(r.stops_done) + "/" + std::to_string(r.stops)).c_str(),
                    r.voices, r.missing, r.real_time);
        if (r.outcome == Outcome::Completed)
            ++completed;
        else if (!first_bad)
            first_bad = &r;
    }
    // The rows went out through printf and what follows uses std::cout; flushing here keeps the
    // summary below the table.
    std::fflush(stdout);
    if (!report.stopped.empty()) std::cout << "autoplay: stopped: " << report.stopped << '\n';
    if (first_bad)
        std::cout << "autoplay: level " << first_bad->level << " did not complete: " << first_bad->result()
                  << '\n';
    // The speed is game seconds over wall seconds, 600 in 12 giving 50x; the test on wall avoids a
    // division by zero.
    std::cout << "autoplay: " << completed << "/" << report.levels.size() << " levels completed, "
              << fixed(game, 1) << " s game time in " << fixed(wall, 1) << " s ("
              << fixed(wall > 0 ? game / wall : 0, 0) << "x real time), peak " << fixed(peak_mb(), 0) << " MB"
              << std::endl;
    return first_bad ? 1 : 0;
}

} // namespace

// The parsed options sit in a shared_ptr because the callback runs inside cli.parse, after this
// function has returned. The global options are captured by reference and must outlive the parse,
// as main's do.
void add_autoplay_command(CLI::App& app, GlobalOptions& options) {
    auto a = std::make_shared<AutoplayOptions>();
    auto* cmd = app.add_subcommand(
        "autoplay",
        "Play the game headless from the start-up screen: the hub's level buttons, the engine start, "
        "the bus's autopilot along each level's route, the complete panel's next; prints a line per "
        "step, a table of the levels and a summary line. Exit 0 only when every chosen level was "
        "completed and saved. The global options --data-dir, --device-memory-mb, --no-ads and --fps "
        "may follow the subcommand.");
    // --data-dir, --device-memory-mb, --no-ads and --fps work after the subcommand too.
    cmd->fallthrough();
    cmd->add_option("--levels", a->levels, "Levels to play, e.g. 1-10 (the default), 4, or 1,3,5-7")
        ->capture_default_str();
    // The range is open at 0 and has no upper bound, yet "inf" is still refused, because number_in
    // accepts finite values only.
    cmd->add_option("--level-time-limit", a->level_limit,
                    "Seconds of game time a level may take before it counts as timed out")
        ->capture_default_str()
        ->check(number_in(0, std::numeric_limits<double>::infinity(), true));
    cmd->add_option("--trace", a->trace, "Write every trace event to FILE, one JSON object a line");
    cmd->add_option("--seed", a->seed,
                    "Seed for whatever a run draws at random; nothing does yet, so every run repeats "
                    "exactly and the seed is only printed")
        ->capture_default_str();
    cmd->add_option("--record", a->record,
                    "Write a recording of the run to FILE, for busgame replay (docs/replays.md)");
    cmd->add_flag("--real-time", a->real_time, "Pace the run at wall-clock speed, for watching it");
    // One flag with two names: the exclamation mark makes --watch-stories store false in
    // skip_stories.
    cmd->add_flag("--skip-stories,!--watch-stories", a->skip_stories,
                  "Press the story scenes' skip buttons (the default), or watch the stories through");
    // Everything that can be refused is checked before the first level is played, so a long run is
    // not lost to a mistyped path. Failures leave by exception and main turns them into the exit
    // code.
    cmd->callback([&options, a] {
        std::vector<int> levels;
        try {
            levels = parse_levels(a->levels);
        } catch (const std::runtime_error& e) {
            refuse(e.what());
        }
        // The error_code overloads keep the filesystem calls from throwing. A path that exists but
        // is no folder gets its own message; after that create_directories overwrites ec, so its
        // result alone decides the next refusal.
        auto folder = options.data_folder();
        std::error_code ec;
        if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
            refuse("--data-dir " + folder.string() + " is not a folder");
        std::filesystem::create_directories(folder, ec);
        if (ec) refuse("--data-dir " + folder.string() + " cannot be created: " + ec.message());
        // create_directories also succeeds on a folder that already exists, whatever its
        // permissions, so access is tested separately.
        if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
            refuse("--data-dir " + folder.string() + " cannot be read and written");
        // Has to come before the files are opened: opening an ofstream empties the file, which
        // would destroy one of the data folder's own.
        if (!a->trace.empty()) check_output("autoplay", "--trace " + a->trace, a->trace, options);
        if (!a->record.empty()) check_output("autoplay", "--record " + a->record, a->record, options);
        std::unique_ptr<std::ofstream> trace;
        if (!a->trace.empty()) {
            trace = std::make_unique<std::ofstream>(a->trace);
            if (!*trace) refuse("--trace " + a->trace + " cannot be written");
        }
        auto wo = options.world_options();
        wo.data_dir = folder;
        wo.quiet = true; // log lines are trace events; the output is autoplay's own
        std::unique_ptr<engine::World> world;
        try {
            world = std::make_unique<engine::World>(wo, engine::standard_services());
            // Neither notice stops the run: with read-only progress the levels are still played,
            // and with damaged progress they start from an empty one.
            if (const std::string& why = world->prefs().read_only(); !why.empty())
                std::cout << "autoplay: the saved progress in " << world->prefs().file().string()
                          << " can only be read (" << why << "); what the run completes is not saved\n";
            if (auto aside = world->prefs().set_aside())
                std::cout << "autoplay: the saved progress was damaged; it was set aside as "
                          << aside->string() << " and the run starts from an empty one\n";
        } catch (const std::exception& e) {
            refuse(std::string("cannot start: ") + e.what());
        }
        // The bus's track, the panels, the story scenes and the clock as trace events, for busgame
        // map and timeline; a replay watches the same.
        engine::Value watch = game::autoplay_watch();
        world->system<engine::RunWatch>().configure(watch);
        // Declared after world, so it is destroyed before it.
        std::unique_ptr<engine::Recorder> recorder;
        if (!a->record.empty()) {
            // Keeps the choices the run was started with; levels is stored as typed, for example
            // "1,4,7-9", not as the expanded list.
            engine::Value made = engine::Value::object();
            made.set("command", "autoplay").set("levels", a->levels).set("seed", a->seed);
            made.set("skip_stories", a->skip_stories).set("watch", watch);
            auto start = engine::capture_start(*world, std::move(made));
            start.trace_cleared_each_frame = true; // autoplay reads and empties it after every frame
            try {
                recorder = std::make_unique<engine::Recorder>(*world, a->record, std::move(start));
            } catch (const std::exception& e) {
                refuse("--record " + a->record + ": " + e.what());
            }
        }
        std::cout << "autoplay: levels " << game::level_list(levels) << " from the start-up screen, "
                  << (a->skip_stories ? "stories skipped" : "stories watched") << ", "
                  << fixed(1.0 / engine::to_seconds(world->frame_time()), 0) << " fps, seed " << a->seed
                  << (a->real_time ? ", at wall-clock speed" : "") << std::endl;
        // Started after the world is built, so loading does not count against the speed in the
        // summary.
        auto wall_start = WallClock::now();
        game::AutoplayReport report = game::autoplay(*world,
                                                     {.levels = levels,
                                                      .level_limit = a->level_limit,
                                                      .skip_stories = a->skip_stories,
                                                      .real_time = a->real_time},
                                                     std::cout, trace.get());
        double wall = std::chrono::duration<double>(WallClock::now() - wall_start).count();
        // The world clock's seconds are passed as game time and the steady clock's as wall time;
        // print_report divides the first by the second.
        int code = print_report(report, world->clock().real_time(), wall);
        // The run's saves are already kept; a file that could not be written is said, and fails it.
        if (recorder) {
            try {
                recorder->finish();
            } catch (const std::exception& e) {
                std::cerr << "busgame autoplay: --record " << a->record << ": " << e.what() << '\n';
                code = 1;
            }
        }
        // Stream errors stick, so a write that failed at any point of the run still shows at this
        // flush.
        if (trace && !trace->flush()) {
            std::cerr << "busgame autoplay: --trace " << a->trace << ": cannot be written ("
                      << std::strerror(errno) << ")\n";
            code = 1;
        }
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace app
