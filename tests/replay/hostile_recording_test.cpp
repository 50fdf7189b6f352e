// Recordings a hostile tester writes (and re-checks, as anyone can): each is refused in one line
// naming the file and the place, or played to a difference, never an abort, a hang or a wrapped
// value; nothing is written over and no temporary folder is left behind.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/automation/recording.h"
#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string slurp(const fs::path& f) {
    std::stringstream s;
    s << std::ifstream(f, std::ios::binary).rdbuf();
    return s.str();
}

// A short real recording: the hub loaded through the driver, a few frames.
const std::vector<std::string>& base_lines() {
    static const std::vector<std::string> lines = [] {
        auto dir = write_temp("hostile-base", "").concat("-dir");
        fs::create_directories(dir);
        auto rec = dir / "base.rec";
        run_shell("printf '%s\\n' '{\"cmd\":\"load\",\"scene\":\"mainmenu\"}' "
                  "'{\"cmd\":\"advance\",\"frames\":5}' | " +
                  std::string(BUSGAME_EXE) + " --no-ads --data-dir " + (dir / "data").string() +
                  " drive --record " + rec.string() + " >/dev/null");
        std::vector<std::string> out;
        std::istringstream in(slurp(rec));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        if (!out.empty()) out.pop_back(); // the check line, made again for each case
        return out;
    }();
    return lines;
}

// The lines with their check line, as a tester who edits a file and recomputes it writes them.
std::string with_check(const std::vector<std::string>& lines) {
    std::string text;
    for (auto& l : lines)
        text += l + "\n";
    return text + "{\"check\":\"" + engine::hex(engine::recording_check(text)) + "\"}\n";
}

struct Hostile {
    const char* what;
    std::function<void(Json& header, std::vector<std::string>& lines)> edit;
    int code;           // 2: refused before anything runs; 1: played to a difference
    const char* saying; // part of the message
};

// A frame line inserted before the end line.
void insert_frame(std::vector<std::string>& lines, const std::string& frame) {
    lines.insert(lines.end() - 1, frame);
}

const Hostile kHostile[] = {
    {"a static of the wrong type", [](Json& h, auto&) { h["statics"]["LevelSelection.LevelNo"] = "three"; },
     2, "static \"LevelSelection.LevelNo\""},
    {"a static past 32 bits", [](Json& h, auto&) { h["statics"]["LevelSelection.LevelNo"] = 1ll << 40; }, 2,
     "out of range"},
    {"a watch list that is not a list", [](Json& h, auto&) { h["options"]["watch"] = 5; }, 2, "watch list"},
    {"a watch index that overflows",
     [](Json& h, auto&) {
         h["options"]["watch"] = Json::parse(R"([{"what":"x","ref":"GameManager.Pannels[99999999999]"}])");
     },
     2, "an index is a whole number"},
    {"a saved value past 32 bits", [](Json& h, auto&) { h["saves"]["Level0"] = 1ll << 40; }, 2,
     "saved key \"Level0\" holds 1099511627776"},
    {"a negative trace ring", [](Json& h, auto&) { h["trace"]["keep"] = -1; }, 2, "\"keep\""},
    {"device memory past 32 bits", [](Json& h, auto&) { h["options"]["device_memory_mb"] = 1ll << 33; }, 2,
     "device_memory_mb"},
    {"a billion frames in a small file",
     [](Json&, auto& lines) {
         auto end = Json::parse(lines.back());
         end["end"]["frames"] = 1000000000;
         lines.back() = end.dump();
     },
     2, "frames without a line"},
    {"a frame of a year",
     [](Json&, auto& lines) { insert_frame(lines, R"({"f":3,"dt":31536000000000000})"); }, 2, "\"dt\""},
    {"a load of a scene that is not there",
     [](Json&, auto& lines) { insert_frame(lines, R"({"f":3,"e":[{"load":99,"at":"between"}]})"); }, 1,
     "no scene of build index 99"},
    {"a load past 32 bits",
     [](Json&, auto& lines) {
         insert_frame(lines, R"({"f":3,"e":[{"load":1099511627776,"at":"between"}]})");
     },
     1, "no scene of build index 1099511627776"},
    {"a load of /dev/zero",
     [](Json&, auto& lines) {
         insert_frame(lines, R"({"f":3,"e":[{"load_file":"/dev/zero","at":"between"}]})");
     },
     1, "/dev/zero: more than 64 MB"},
};

TEST(HostileRecording, IsRefusedOrDiffersInOneLineAndLeavesNothingBehind) {
    ASSERT_GT(base_lines().size(), 2u);
    auto dir = write_temp("hostile", "").concat("-dir");
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.what);
        auto lines = base_lines();
        Json header = Json::parse(lines[0]);
        c.edit(header, lines);
        lines[0] = header.dump();
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
        auto rec = dir / "hostile.rec", trace = dir / "kept.jsonl", err = dir / "err.txt";
        std::ofstream(rec) << with_check(lines);
        std::ofstream(trace) << "keep me\n";
        // Memory and time bounded from outside: a replay that grows or hangs fails here.
        auto r = run_shell(memory_bound() + "TMPDIR=" + (dir / "tmp").string() + " timeout 60 " +
                           BUSGAME_EXE + " --data-dir " + (dir / "data").string() + " replay " +
                           rec.string() + " --trace " + trace.string() + " 2>" + err.string());
        std::string message = slurp(err) + r.out;
        EXPECT_EQ(r.code, c.code) << message;
        EXPECT_NE(message.find(c.saying), std::string::npos) << message;
        if (c.code == 2) {
            EXPECT_EQ(slurp(trace), "keep me\n") << "a refused recording writes nothing";
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
            EXPECT_NE(message.find(rec.string()), std::string::npos) << "names the file: " << message;
        } else {
            EXPECT_NE(message.find("MISMATCH at frame 3"), std::string::npos) << message;
        }
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the replay's temporary folder is gone";
    }
    fs::remove_all(dir);
}

TEST(HostileRecording, AFileWithoutEndIsReadOnlyUpToALimit) {
    auto r = run_shell(memory_bound() + "timeout 60 " + std::string(BUSGAME_EXE) + " replay /dev/zero 2>&1");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("/dev/zero: more than 256 MB"), std::string::npos) << r.out;
}

// A run with long stretches of nothing still has a line at least every kMaxFrameGap frames, so
// that its recording passes the reader's bound and replays.
TEST(HostileRecording, LongQuietRunsStayWithinTheBound) {
    auto file = write_temp("quiet.rec", "");
    std::uint64_t digest = 0;
    {
        engine::World world(quiet_options(), engine::standard_services());
        engine::Recorder rec(world, file, engine::capture_start(world));
        world.create_scene("quiet");
        world.frames(static_cast<int>(2 * engine::kMaxFrameGap + 7));
        rec.finish();
        digest = rec.digest();
    }
    engine::Recording r;
    ASSERT_NO_THROW(r = engine::read_recording(file));
    EXPECT_EQ(r.frame_count, 2 * engine::kMaxFrameGap + 7);
    EXPECT_EQ(r.digest, digest);
    EXPECT_GE(r.lines.size(), 3u);
}

} // namespace
} // namespace test
