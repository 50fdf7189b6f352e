/*
 * Reads a text script of timed input into a list of events sorted by time. parse_script() goes
 * line by line: it strips the comment, reads the time and the verb, then the operands that verb
 * takes, and refuses anything left over. The first bad line throws, so a caller gets the whole
 * script or nothing.
 */
#include "platform/automation/script.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "platform/core/file.h"

namespace engine {

std::vector<ScriptEvent> parse_script(const std::string& text, const std::string& file) {
    std::vector<ScriptEvent> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto fail = [&](const std::string& what) {
            throw std::runtime_error(file + ":" + std::to_string(number) + ": " + what);
        };
        // The cut is made wherever the '#' stands, so a name or file name cannot contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string time_text, verb;
        // Blank and comment-only lines end here, after being counted, so the line numbers in
        // errors match the file.
        if (!(words >> time_text)) continue;
        ScriptEvent e;
        try {
            std::size_t used = 0;
            // stod stops at the first character it cannot use: "2.0s" gives 2 with 3 of 4
            // characters used, which the length test refuses. Its own exceptions end in the same
            // message through the catch below.
            e.time = std::stod(time_text, &used);
            // nan would never come due and would hold back every event after it.
            if (used != time_text.size() || !std::isfinite(e.time) || e.time < 0)
                throw std::invalid_argument(time_text);
        } catch (const std::exception&) {
            fail("expected a time in seconds, got \"" + time_text + "\"");
        }
        if (!(words >> verb)) fail("expected an event after the time");
        // Takes the next word in the type of the field given. An int stops at a decimal point, so
        // "measure 2.5" reads 2 and the ".5" is then refused as extra text.
        auto need = [&](auto& value, const char* what) {
            if (!(words >> value)) fail(verb + " needs " + what);
            if constexpr (std::is_floating_point_v<std::decay_t<decltype(value)>>)
                if (!std::isfinite(value)) fail(verb + " needs " + what + ": a finite number");
        };
        if (verb == "key") {
            e.kind = ScriptEvent::Kind::Key;
            need(e.name, "a key name");
        } else if (verb == "hold") {
            e.kind = ScriptEvent::Kind::Hold;
            need(e.name, "a key name");
            need(e.seconds, "a duration in seconds");
            if (e.seconds <= 0) fail("hold needs a positive duration");
        } else if (verb == "click") {
            e.kind = ScriptEvent::Kind::Click;
            need(e.x, "x and y in reference pixels");
            need(e.y, "x and y in reference pixels");
        } else if (verb == "touch") {
            e.kind = ScriptEvent::Kind::Touch;
            need(e.x, "x, y and a duration");
            need(e.y, "x, y and a duration");
            need(e.seconds, "x, y and a duration");
            if (e.seconds <= 0) fail("touch needs a positive duration");
        } else if (verb == "tap") {
            e.kind = ScriptEvent::Kind::Tap;
            need(e.name, "an operation name");
            // Optional: when the line ends here the argument stays empty and no error is raised.
            words >> e.arg;
        } else if (verb == "screenshot") {
            e.kind = ScriptEvent::Kind::Screenshot;
            need(e.name, "a file name");
        } else if (verb == "measure") {
            e.kind = ScriptEvent::Kind::Measure;
            need(e.frames, "a number of frames");
            if (e.frames <= 0) fail("measure needs a positive number of frames");
        } else if (verb == "quit") {
            e.kind = ScriptEvent::Kind::Quit;
        } else {
            fail("unknown event \"" + verb + "\" (key, hold, click, tap, touch, screenshot, measure, quit)");
        }
        std::string extra;
        if (words >> extra) fail("unexpected \"" + extra + "\" after the " + verb + " event");
        out.push_back(std::move(e));
    }
    // Lines may be written in any order; those with equal times keep their order in the file.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return out;
}

// The path doubles as the name put in front of error messages.
std::vector<ScriptEvent> read_script(const std::filesystem::path& file) {
    return parse_script(read_file(file, kMaxScriptBytes), file.string());
}

} // namespace engine
