#pragma once
// One hostile input of each kind, run through the engine as the game would meet it. Each returns
// what went wrong ("" when the engine answered soundly); a crash, hang, leak or sanitizer report
// is a finding too. The fuzzers call these, and the tests replay tests/fixtures/fuzz_regressions/
// through them.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/automation/driver.h"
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

} // namespace fuzz
