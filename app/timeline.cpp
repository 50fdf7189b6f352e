// busgame timeline: a run's trace drawn per level on a time axis, as an SVG a tester reads at a
// glance: the bus's speed, zones entered, voice lines and sounds, panels, the driving controls
// hidden, the clock stopped, story scenes and their skips, saved keys. Every mark carries its
// exact game time as a tooltip.
#include "app/timeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "app/svg.h"
#include "app/trace_file.h"
#include "game/autoplay/autoplay.h"
#include "game/level/level_plan.h"

namespace app {

namespace {

using engine::Value;

// One stretch of the run in one scene: a level of the gameplay scene, or another screen.
struct Run {
    // The scene's name at first, replaced by "Level N" when a watching event for the gameplay
    // scene gives a usable level index.
    std::string name;
    // Game time in seconds. The end starts equal to the start and moves on as events arrive.
    double start = 0, end = 0;
    std::vector<TraceEvent> events;
};

// Every kind the engine and autoplay write; what the timeline does not draw it still knows.
const std::set<std::string> kKnown{"sound",
                                   "listener_volume",
                                   "ad",
                                   "analytics",
                                   "scene_load",
                                   "scene_load_async",
                                   "scene_load_failed",
                                   "pref_write",
                                   "open_url",
                                   "press",
                                   "log",
                                   "aborted",
                                   "quit",
                                   "device",
                                   "bus",
                                   "zone",
                                   "shown",
                                   "time_scale",
                                   "watching",
                                   "trigger_enter",
                                   "trigger_exit",
                                   "collision_enter"};

// Fixed-point text with a chosen number of decimals, where num always gives two: fmt(54.26, 1) is
// "54.3". Output that would not fit the buffer is cut off, not written past it.
std::string fmt(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The lanes of a run, top to bottom.
enum Lane {
    // The values index lane_y and kLaneNames, so the order here is the order on the page. kLanes
    // must stay last, as it is the number of lanes.
    kSpeed,
    kZones,
    kVoice,
    kSounds,
    kPanels,
    kControls,
    kClock,
    kStory,
    kPresses,
    kSaves,
    kFaults,
    kLanes
};
// In the order of the Lane enum. The array has kLanes entries whatever is listed, so a lane added
// without a name would leave a null pointer here.
constexpr const char* kLaneNames[kLanes] = {
    "speed (km/h)",  "zones entered", "voice lines", "sounds",     "panels", "controls hidden",
    "clock stopped", "story scenes",  "presses",     "saved keys", "faults"};
// All in SVG units. kLeft is the margin that holds the lane names, and kWidth is the length of the
// time axis whatever the run's duration.
constexpr double kLaneHeight = 22, kSpeedHeight = 70, kLeft = 150, kWidth = 1300, kGap = 40;
constexpr int kMaxTicks = 40;

// Collects the SVG elements of all runs in body, one below the other. y is where the next run
// starts; its first value leaves room for the picture's title, and after the last run it is the
// height of the whole picture.
class Drawing {
public:
    std::string body;
    double y = 40;

    // Draws one run and moves y below it. SVG paints in document order, so the lane backgrounds
    // come first, then the time grid, the speed curve, the bars and at last the marks; a step
    // moved earlier would be hidden under what follows.
    void run(const Run& r) {
        // At least one second, so that a run whose events share one instant does not divide by
        // zero.
        double span = std::max(1.0, r.end - r.start);
        double px = kWidth / span;
        // Game time to horizontal position. A run of 100 s gets 13 units a second, so an event 25
        // s after its start lies at 150 + 325 = 475.
        auto X = [&](double t) { return kLeft + (t - r.start) * px; };
        double top = y;
        body += "<text x=\"10\" y=\"" + num(top + 14) + "\" font-size=\"15\" font-weight=\"bold\">" +
                svg_escape(r.name) + "</text>\n";
        body +=
            "<text x=\"" + num(kLeft) + "\" y=\"" + num(top + 14) + "\" font-size=\"11\" fill=\"#555\">" +
            svg_escape(svg_time(r.start) + " to " + svg_time(r.end) + " game time, " + fmt(span, 1) + " s") +
            "</text>\n";
        top += 22;
        // The top of each lane, used by everything drawn below. After the loop, at is the bottom
        // of the last lane: one lane of 70 and ten of 22 put it 290 below top.
        double lane_y[kLanes];
        double at = top;
        for (int l = 0; l < kLanes; ++l) {
            lane_y[l] = at;
            double h = l == kSpeed ? kSpeedHeight : kLaneHeight;
            body += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(at) + "\" width=\"" + num(kWidth) +
                    "\" height=\"" + num(h) + "\" fill=\"" + (l % 2 ? "#f7f7f7" : "#efefef") + "\"/>\n";
            body += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(at + h / 2 + 4) +
                    "\" font-size=\"11\" text-anchor=\"end\">" + kLaneNames[l] + "</text>\n";
            at += h;
        }
        // Seconds along the bottom, a few dozen ticks at most however long the run claims to be.
        double step = span > 400 ? 60 : span > 120 ? 20 : span > 40 ? 10 : 5;
        // Past 2400 s even a tick a minute would exceed the limit, so the step becomes 1, 2, 5 or
        // 10 times a power of ten. For 10000 s the least step is 250, the power is 100, and 500 is
        // the first multiple that reaches it, which gives 20 intervals.
        if (span / step > kMaxTicks) {
            double p = std::pow(10.0, std::floor(std::log10(span / kMaxTicks)));
            // The 10 closes the search: p is the power of ten at or below the needed step, so ten
            // times p is above it.
            for (double m : {1.0, 2.0, 5.0, 10.0})
                if (m * p >= span / kMaxTicks) {
                    step = m * p;
                    break;
                }
        }
        // Counting in whole ticks avoids adding up rounding errors, and the bound on k limits the
        // loop whatever the span is.
        for (int k = 0; k <= kMaxTicks && k * step <= span; ++k) {
            double t = k * step;
            body += "<line x1=\"" + num(X(r.start + t)) + "\" y1=\"" + num(top) + "\" x2=\"" +
                    num(X(r.start + t)) + "\" y2=\"" + num(at) +
                    "\" stroke=\"#ccc\" stroke-width=\"0.5\"/>\n";
            body += "<text x=\"" + num(X(r.start + t)) + "\" y=\"" + num(at + 12) +
                    "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#555\">" + fmt(t, 0) + " s</text>\n";
        }

        // Speed: a line, and a dot per sample with its value.
        double vmax = 10;
        // Speeds are multiplied by 3.6, from metres a second to km/h. The scale starts at 10, so a
        // bus that never moves still has a scale to divide by.
        for (auto& e : r.events)
            if (e.kind == "bus") vmax = std::max(vmax, e.number("speed") * 3.6);
        // Rounded up to a full ten for the label at the top of the lane: a peak of 15 m/s is 54
        // km/h and gives a scale of 60.
        vmax = std::ceil(vmax / 10) * 10;
        // Keeps 4 units free at both edges of the lane: a standing bus is drawn 66 below the
        // lane's top, the full scale 4 below it.
        auto speed_y = [&](double kmh) {
            return lane_y[kSpeed] + kSpeedHeight - 4 - kmh / vmax * (kSpeedHeight - 8);
        };
        std::string line;
        for (auto& e : r.events)
            if (e.kind == "bus") line += num(X(e.time)) + "," + num(speed_y(e.number("speed") * 3.6)) + " ";
        if (!line.empty())
            body +=
                "<polyline fill=\"none\" stroke=\"#d50000\" stroke-width=\"1.2\" points=\"" + line + "\"/>\n";
        body += "<text x=\"" + num(kLeft + 3) + "\" y=\"" + num(lane_y[kSpeed] + 10) +
                "\" font-size=\"9\" fill=\"#777\">" + fmt(vmax, 0) + "</text>\n";
        // The dots follow the line in the document, so they lie on top of it and the pointer
        // reaches their tooltips.
        for (auto& e : r.events)
            if (e.kind == "bus")
                dot(X(e.time), speed_y(e.number("speed") * 3.6), 1.6, "#d50000",
                    svg_time(e.time) + ": " + fmt(e.number("speed") * 3.6, 1) + " km/h at x " +
                        fmt(e.number("x"), 1) + ", z " + fmt(e.number("z"), 1));

        // Bars: what shows from one event to the next (panels, story scenes, controls hidden, clock).
        std::map<std::string, double> open;
        // Draws one finished stretch in a lane. key is the short name written inside the bar, text
        // the longer one for the tooltip.
        auto bar = [&](int lane, const std::string& key, double from, double to, const std::string& colour,
                       const std::string& text) {
            // A minimum width keeps a panel visible that opened and closed within a moment.
            double x0 = X(from), w = std::max(1.5, X(to) - x0);
            body += "<rect x=\"" + num(x0) + "\" y=\"" + num(lane_y[lane] + 3) + "\" width=\"" + num(w) +
                    "\" height=\"" + num(kLaneHeight - 6) + "\" fill=\"" + colour +
                    "\" fill-opacity=\"0.75\">" +
                    titled(text + ": " + svg_time(from) + " to " + svg_time(to) + " (" + fmt(to - from, 2) +
                           " s)") +
                    "</rect>\n";
            // The name is written only where the bar has some room for it. It ignores the pointer,
            // so the tooltip of the bar beneath still shows.
            if (w > 40)
                body += "<text x=\"" + num(x0 + 3) + "\" y=\"" + num(lane_y[lane] + kLaneHeight - 7) +
                        "\" font-size=\"9\" fill=\"#fff\" pointer-events=\"none\">" + svg_escape(key) +
                        "</text>\n";
        };
        // rfind with position 0 can match only at the start, so this tests for a name beginning
        // with "story". Names that fit neither test go to the panels lane.
        auto lane_of = [](const std::string& what) {
            if (what == "driving controls") return kControls;
            if (what.rfind("story", 0) == 0) return kStory;
            return kPanels;
        };
        // The first match decides, so the order matters: a story scene with "complete" in its name
        // is green like other completions, though it stays in the story lane.
        auto colour_of = [](const std::string& what) -> std::string {
            if (what.find("failure") != std::string::npos) return "#c62828";
            if (what.find("complete") != std::string::npos) return "#2e7d32";
            if (what.find("pause") != std::string::npos) return "#6d4c41";
            if (what.rfind("story", 0) == 0) return "#00838f";
            if (what == "driving controls") return "#455a64";
            return "#5e35b1";
        };
        // Pairs each start with its end. open maps a name to the time it began; the matching end
        // draws the bar and removes the entry, so the same panel can open again later.
        for (auto& e : r.events) {
            if (e.kind == "shown") {
                std::string what = e.str("what");
                // The driving controls count while hidden; everything else while shown.
                bool starts = what == "driving controls" ? !e.flag("on") : e.flag("on");
                if (starts) {
                    // emplace leaves an existing entry alone, so a second start without an end
                    // between them keeps the earlier time. An end without a start finds nothing
                    // and is skipped.
                    open.emplace(what, e.time);
                } else if (auto it = open.find(what); it != open.end()) {
                    bar(lane_of(what), what, it->second, e.time, colour_of(what),
                        what == "driving controls" ? "driving controls hidden" : what);
                    open.erase(it);
                }
            } else if (e.kind == "time_scale") {
                // Only a scale of exactly 0 counts as stopped; slow motion ends the bar like
                // normal speed. The stopped clock shares the map with the panels under the key
                // "clock".
                if (e.number("scale", 1) == 0)
                    open.emplace("clock", e.time);
                else if (auto it = open.find("clock"); it != open.end()) {
                    bar(kClock, "time scale 0", it->second, e.time, "#37474f", "time scale 0");
                    open.erase(it);
                }
            }
        }
        // What is still open when the events run out is drawn up to the run's end, and its tooltip
        // says so.
        for (auto& [what, from] : open)
            bar(what == "clock" ? kClock : lane_of(what), what == "clock" ? "time scale 0" : what, from,
                r.end, what == "clock" ? "#37474f" : colour_of(what),
                (what == "clock" ? std::string("time scale 0") : what) + " (to the end of the run)");

        // Marks.
        int zone_n = 0;
        // Single moments, each placed by its kind; kinds without a branch here, such as log or
        // device, leave no mark. Only zones count upwards in zone_n, which staggers the labels of
        // neighbours; the others pass 0.
        for (auto& e : r.events) {
            double x = X(e.time);
            if (e.kind == "zone") {
                std::string text = e.str("tag") + " " + e.str("zone");
                mark(x, lane_y[kZones], "#2e7d32", svg_time(e.time) + ": entered " + text, e.str("tag"),
                     zone_n++);
            } else if (e.kind == "sound") {
                std::string clip = e.str("clip");
                // Voice lines get a labelled diamond in their own lane, other sounds a bare tick
                // whose name is only in the tooltip.
                if (game::voice_line(clip))
                    mark(x, lane_y[kVoice], "#8e24aa", svg_time(e.time) + ": " + clip, clip, 0);
                else
                    tick(x, lane_y[kSounds], "#9e9e9e", svg_time(e.time) + ": " + clip);
            } else if (e.kind == "press") {
                std::string button = e.str("button");
                // A press on a button with Skip or skip in its name goes to the story lane, beside
                // the scene it cuts short, and not to the presses.
                bool skip =
                    button.find("Skip") != std::string::npos || button.find("skip") != std::string::npos;
                mark(x, lane_y[skip ? kStory : kPresses], skip ? "#ff6f00" : "#1565c0",
                     svg_time(e.time) + ": pressed " + button, skip ? "skip" : "", 0);
            } else if (e.kind == "pref_write") {
                // An integer is printed through as_int, exactly; any other value goes through
                // number and is rounded to a whole one.
                const Value* value = e.data.find("value");
                std::string kv =
                    e.str("key") + " = " +
                    (value && value->is_int() ? std::to_string(value->as_int()) : fmt(e.number("value"), 0));
                mark(x, lane_y[kSaves], "#f9a825", svg_time(e.time) + ": saved " + kv, e.str("key"), 0);
            } else if (e.kind == "aborted" || e.kind == "scene_load_failed") {
                mark(x, lane_y[kFaults], "#b71c1c",
                     svg_time(e.time) + ": " + e.kind + " " + e.str("where") + " " + e.str("error"), "", 0);
            }
        }
        // The 16 leaves room for the tick labels under the lanes. With the heading, a run takes 22
        // + 290 + 16 + 40 = 368 units.
        y = at + 16 + kGap;
    }

private:
    void dot(double x, double y0, double r, const std::string& colour, const std::string& tip) {
        body += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y0) + "\" r=\"" + num(r) + "\" fill=\"" + colour +
                "\">" + titled(tip) + "</circle>\n";
    }
    // Two units wide and centred on x, 5 in from the lane's top and bottom. lane is the y of the
    // lane's top, as in mark.
    void tick(double x, double lane, const std::string& colour, const std::string& tip) {
        body += "<rect x=\"" + num(x - 1) + "\" y=\"" + num(lane + 5) + "\" width=\"2\" height=\"" +
                num(kLaneHeight - 10) + "\" fill=\"" + colour + "\">" + titled(tip) + "</rect>\n";
    }
    // A diamond with an optional short label, alternating above and below so neighbours stay legible.
    void mark(double x, double lane, const std::string& colour, const std::string& tip,
              const std::string& text, int n) {
        // The middle of the lane. The path starts 6 above it and goes round clockwise, giving a
        // diamond 10 wide and 12 high; a label with an odd n sits 8 lower than one with an even n.
        double cy = lane + kLaneHeight / 2;
        body += "<path d=\"M" + num(x) + " " + num(cy - 6) + " l5 6 l-5 6 l-5 -6 z\" fill=\"" + colour +
                "\">" + titled(tip) + "</path>\n";
        if (!text.empty())
            body += "<text x=\"" + num(x + 6) + "\" y=\"" + num(cy + (n % 2 ? 8 : 0)) +
                    "\" font-size=\"8\" fill=\"" + colour + "\" pointer-events=\"none\">" + svg_escape(text) +
                    "</text>\n";
    }
};

} // namespace

// Works in two passes: the reader's callback sorts the events into runs, then the chosen runs are
// drawn. The result also carries the malformed count from read_trace and a tally of unknown kinds,
// so a caller can tell what was left out.
Timeline draw_timeline(std::string_view trace, const std::string& title) {
    Timeline t;
    std::vector<Run> runs;
    double last_time = 0;
    t.malformed = read_trace(trace, [&](TraceEvent&& e) {
        // The latest time seen so far, so an event stamped earlier than its predecessor does not
        // pull the run's end back.
        last_time = std::max(last_time, e.time);
        if (!runs.empty()) runs.back().end = std::max(runs.back().end, last_time);
        // Unknown kinds are only counted, by name. They have already stretched the current run's
        // end, but they neither start a run nor join one.
        if (!kKnown.count(e.kind)) {
            ++t.unknown[e.kind];
            return;
        }
        // A run starts where a scene arrives; what autoplay watches names the level.
        if (e.kind == "scene_load") {
            if (!runs.empty()) runs.back().end = e.time;
            // The scene_load event itself goes into the run it opens, by the push_back further
            // down.
            runs.push_back({e.str("scene"), e.time, e.time, {}});
        } else if (e.kind == "watching" && !runs.empty()) {
            // The level index of a hostile trace may be any integer: only a 32-bit one names a level.
            if (const Value* level = e.data.find("level"); level && level->is_int() && level->as_int() >= 0 &&
                                                           level->as_int() < INT32_MAX &&
                                                           e.str("scene") == game::kGameplayScene)
                runs.back().name = "Level " + std::to_string(level->as_int() + 1);
        }
        // Events ahead of the first scene get a run of their own, so that runs.back() below has
        // something to return.
        if (runs.empty()) runs.push_back({"before the first scene", e.time, e.time, {}});
        // The event is moved away here, so nothing after this line may read e.
        runs.back().events.push_back(std::move(e));
        runs.back().end = std::max(runs.back().end, last_time);
    });
    // Levels are what a tester reads; the screens between them only when there is nothing else.
    std::vector<Run> shown;
    // Picks out the runs renamed by a watching event. Indexes count from 0, so level 0 of the
    // trace is shown as "Level 1".
    for (auto& r : runs)
        if (r.name.rfind("Level ", 0) == 0) shown.push_back(r);
    if (shown.empty()) shown = runs;
    t.runs = shown.size();
    // Without a single run there is nothing to draw, and svg stays empty; the counts are still
    // returned.
    if (shown.empty()) return t;

    Drawing d;
    for (auto& r : shown)
        d.run(r);
    // Put together last because the height is d.y, known only after every run is drawn. The body
    // goes in as it is, its texts having been escaped when they were added; the title is escaped
    // here.
    t.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kLeft + kWidth + 20) + "\" height=\"" +
            num(d.y) + "\" font-family=\"sans-serif\">\n" +
            "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n" +
            "<text x=\"10\" y=\"22\" font-size=\"16\">" + svg_escape(title) + "</text>\n" + d.body +
            "</svg>\n";
    return t;
}

} // namespace app
