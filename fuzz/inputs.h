#pragma once
// One hostile input of each kind, run through the engine as the game would meet it. Each returns
// what went wrong ("" when the engine answered soundly); a crash, hang, leak or sanitizer report
// is a finding too. The fuzzers call these, and the tests replay tests/fixtures/fuzz_regressions/
// through them.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "app/timeline.h"
#include "platform/automation/driver.h"
#include "platform/automation/recording.h"
#include "platform/automation/run_watch.h"
#include "platform/automation/script.h"
#include "platform/core/json_bridge.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/preferences.h"

namespace fuzz {

// A quiet headless world on the test fixtures' build list, keeping only the end of its trace so
// that millions of inputs run in flat memory.
inline engine::WorldOptions world_options(const std::filesystem::path& fixtures) {
    engine::WorldOptions o;
    o.quiet = true;
    o.assets_dir = fixtures / "assets";
    engine::TraceOptions t;
    t.keep = 256;
    o.trace = t;
    return o;
}

// Scene file bytes: loaded, or refused with every problem naming the file; a loaded scene runs a
// few frames.
inline std::string scene_input(engine::World& world, std::string_view bytes) {
    const std::string label = "fuzz.json";
    std::vector<std::string> errors;
    auto scene = engine::SceneLoader(world).load_text(bytes, label, "fuzz", -1, errors);
    if (!scene && errors.empty()) return "refused without saying why";
    if (scene && !errors.empty()) return "loaded, with problems: " + errors[0];
    for (auto& e : errors)
        if (e.rfind(label + ": ", 0) != 0) return "a problem that does not name the file: " + e;
    if (!scene) return "";
    scene.reset();
    auto file =
        std::filesystem::temp_directory_path() / ("busgame-fuzz-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    world.load_scene_file(file);
    world.frames(3);
    if (!world.last_load_errors().empty())
        return "loaded once, refused from its file: " + world.last_load_errors()[0];
    return "";
}

// One driver line, in a session that goes on. Lines that would only be slow (long advances),
// write files or read big ones are passed over: they are bounded by design, not by luck.
inline std::string driver_input(engine::Driver& driver, std::string_view line) {
    try {
        auto cmd = nlohmann::json::parse(line.begin(), line.end());
        if (cmd.is_object() && cmd.contains("cmd")) {
            auto name = cmd["cmd"];
            if (name == "record" || name == "quit") return "";
            if (name == "load" && cmd.contains("scene") && cmd["scene"].is_string() &&
                cmd["scene"].get<std::string>().find('/') != std::string::npos)
                return "";
            if (name == "advance") {
                auto f = cmd.find("frames"), s = cmd.find("seconds");
                if (f != cmd.end() && f->is_number() && f->get<double>() > 600) return "";
                if (s != cmd.end() && s->is_number() && s->get<double>() > 10) return "";
            }
        }
    } catch (const std::exception&) {
        // Not JSON to us either: the driver must say so.
    }
    std::string answer = driver.handle(line);
    nlohmann::json a;
    try {
        a = nlohmann::json::parse(answer);
    } catch (const std::exception& e) {
        return "an answer that is not JSON: " + answer.substr(0, 200);
    }
    if (!a.is_object() || !a.contains("ok") || !a["ok"].is_boolean())
        return "an answer without ok: " + answer;
    if (!a["ok"] && (!a.contains("error") || !a["error"].is_string())) return "an error without a reason";
    return "";
}

// A preference key and value as a tester types them: key bytes, a NUL, then the value's text.
// A write the driver accepts reads back exactly; a refused one leaves the key as it was.
inline std::string pref_input(engine::World& world, engine::Driver& driver, std::string_view bytes) {
    auto cut = bytes.find('\0');
    if (cut == std::string_view::npos) return "";
    std::string key(bytes.substr(0, cut));
    std::string value(bytes.substr(cut + 1));
    nlohmann::json v;
    try {
        v = nlohmann::json::parse(value); // one JSON value, so that it cannot smuggle in other keys
    } catch (const std::exception&) {
        return "";
    }
    // The key as the driver receives it: a JSON string (bytes that are not UTF-8 replaced).
    std::string key_json = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string stored_key = nlohmann::json::parse(key_json).get<std::string>();
    auto& prefs = world.prefs();
    auto before = prefs.find(stored_key);
    std::string answer =
        driver.handle(R"({"cmd":"set_pref","key":)" + key_json + R"(,"value":)" + value + "}");
    auto a = nlohmann::json::parse(answer);
    if (!a["ok"]) return prefs.find(stored_key) == before ? "" : "refused, yet the key changed";
    // Accepted: the value was a JSON integer within 32 bits, and that is what is kept.
    if (!v.is_number_integer()) return "accepted a value that is not an integer: " + value;
    std::optional<long long> want;
    if (v.is_number_unsigned() ? v.get<unsigned long long>() <= 2147483647ull
                               : (v.get<long long>() >= -2147483648ll && v.get<long long>() <= 2147483647ll))
        want = v.get<long long>();
    if (!want) return "accepted a value past 32 bits: " + value;
    if (prefs.find(stored_key) != static_cast<std::int32_t>(*want)) return "kept another value than " + value;
    return "";
}

// Recording bytes: read and checked, or refused with a RecordingError that names the file. What
// is accepted asks no more than the file holds (frames within the gaps its lines allow, frame
// times of at most a second), its statics are taken whole or refused whole, and its first frames
// replay into `world` (a session that goes on, as the driver's does). Recordings that load scene
// files are passed over for the replay: they read files, bounded by design.
inline std::string recording_input(engine::World& world, std::string_view bytes, bool signed_again = false) {
    const std::string name = "fuzz.rec";
    engine::Recording r;
    try {
        r = engine::parse_recording(bytes, name);
    } catch (const engine::RecordingError& e) {
        if (std::string(e.what()).rfind(name + ": ", 0) != 0)
            return std::string("a refusal not naming the file: ") + e.what();
        if (signed_again || (e.kind != engine::RecordingError::Kind::Edited &&
                             e.kind != engine::RecordingError::Kind::Truncated))
            return "";
        // Past the check line, as a tester who recomputes it gets: the same bytes, signed again.
        std::string body(bytes.substr(0, bytes.rfind("{\"check\"")));
        if (!body.empty() && body.back() != '\n') body += '\n';
        body += "{\"check\":\"" + engine::hex(engine::recording_check(body)) + "\"}\n";
        return recording_input(world, body, true);
    } catch (const std::exception& e) {
        return std::string("refused by something other than a RecordingError: ") + e.what();
    }
    if (r.frame_count > (r.lines.size() + 1) * engine::kMaxFrameGap)
        return "more frames than its lines allow";
    for (auto& f : r.lines)
        if (f.dt < 0 || f.dt > engine::kMaxFrameTime) return "a frame time out of range";
    if (const engine::Value* watch = r.start.options.find("watch")) {
        try {
            engine::RunWatch::check(*watch);
        } catch (const std::exception& e) {
            return std::string("accepted a watch list a replay cannot take: ") + e.what();
        }
    }
    try {
        engine::restore_statics(r);
    } catch (const engine::RecordingError& e) {
        if (std::string(e.what()).rfind(name + ": ", 0) != 0)
            return std::string("a refusal not naming the file: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("statics refused by something other than a RecordingError: ") + e.what();
    }
    for (auto& f : r.lines)
        for (auto& [step, e] : f.events)
            if (e.find("load_file")) return "";
    engine::Replayer replayer(world, r);
    for (int i = 0; i < 20 && !replayer.done(); ++i) {
        replayer.before_frame();
        world.frame();
        if (!replayer.after_frame()) break;
    }
    return "";
}

// Whether `svg` is well-formed XML as far as a reader needs it: tags that nest and close, quoted
// attributes, the five entities only, and nothing XML 1.0 cannot hold (control characters,
// U+FFFE and U+FFFF, bytes that are not UTF-8). "" when it is.
inline std::string xml_problem(std::string_view svg) {
    std::vector<std::string> open;
    for (std::size_t i = 0; i < svg.size();) {
        auto c = static_cast<unsigned char>(svg[i]);
        if (c == '<') {
            std::size_t end = svg.find('>', i);
            if (end == std::string_view::npos) return "a tag that does not end";
            std::string_view tag = svg.substr(i + 1, end - i - 1);
            bool quoted = false;
            for (char t : tag) {
                if (t == '"') quoted = !quoted;
                if (t == '<') return "a < inside a tag";
            }
            if (quoted) return "an attribute that does not close";
            if (tag.empty()) return "an empty tag";
            if (tag[0] == '/') {
                std::string name(tag.substr(1));
                if (open.empty() || open.back() != name) return "</" + name + "> closes what is not open";
                open.pop_back();
            } else if (tag.back() != '/') {
                open.emplace_back(tag.substr(0, tag.find_first_of(" \t\n")));
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            bool known = false;
            for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
                known = known || svg.substr(i, std::strlen(e)) == e;
            if (!known) return "an & that is not an entity";
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return "a control character";
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0 || c > 0xF4 || i + n > svg.size()) return "a byte that is not UTF-8";
        std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(svg[i + k]);
            if ((cc & 0xC0) != 0x80) return "a byte that is not UTF-8";
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp == 0xFFFE || cp == 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return "a character XML cannot hold";
        i += n;
    }
    return open.empty() ? "" : "<" + open.back() + "> is not closed";
}

// Trace bytes, as busgame timeline reads them: a picture that is well-formed XML and whose size
// follows from the events, whatever times, levels or labels they hold.
inline std::string trace_input(std::string_view bytes) {
    app::Timeline t = app::draw_timeline(bytes, "fuzz \x01 title");
    if (t.svg.empty()) return t.runs == 0 ? "" : "runs drawn into nothing";
    // Each event draws a few marks of bounded length; the frame of each run a few dozen more.
    if (t.svg.size() > 20000 + 1200 * (bytes.size() + 1)) return "a picture far bigger than its trace";
    if (std::string why = xml_problem(t.svg); !why.empty()) return "a picture that is not XML: " + why;
    return "";
}

// --script bytes: events whose times and durations are finite and in order, or a refusal
// naming the file and the line.
inline std::string script_input(std::string_view bytes) {
    const std::string name = "fuzz.script";
    std::vector<engine::ScriptEvent> events;
    try {
        events = engine::parse_script(std::string(bytes), name);
    } catch (const std::runtime_error& e) {
        return std::string(e.what()).rfind(name + ":", 0) == 0
                   ? ""
                   : std::string("a refusal not naming the file: ") + e.what();
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (!std::isfinite(e.time) || e.time < 0) return "a time that never comes due";
        if (!std::isfinite(e.seconds) || e.seconds <= 0) return "a duration that is not a positive number";
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) return "a point that is not finite";
        if (i > 0 && events[i - 1].time > e.time) return "events out of time order";
    }
    return "";
}

// Build list or material file bytes (the first byte chooses which): read, or refused naming the
// file. What is read is what the format allows.
inline std::string assets_input(std::string_view bytes) {
    if (bytes.empty()) return "";
    bool materials = bytes[0] & 1;
    std::string_view text = bytes.substr(1);
    const std::string name = materials ? "materials.json" : "build.json";
    try {
        if (materials) {
            for (auto& [n, m] : engine::parse_material_file(text, name))
                if (!(m.alpha >= 0 && m.alpha <= 1) || !(m.scale > 0 && m.scale <= 1e6) ||
                    !(m.emissive >= 0 && m.emissive <= 100))
                    return "material \"" + n + "\" out of range";
        } else {
            auto list = engine::BuildList::parse(text, name, "/nonexistent");
            for (std::size_t i = 0; i < list.scenes.size(); ++i)
                if (list.index_of(list.scenes[i].name) != static_cast<int>(i)) return "a scene listed twice";
        }
    } catch (const std::runtime_error& e) {
        return std::string(e.what()).rfind(name + ": ", 0) == 0
                   ? ""
                   : std::string("a refusal not naming the file: ") + e.what();
    }
    return "";
}

} // namespace fuzz
