// What the commands write: a file that cannot be written (a full disk, /dev/full) fails the run
// after it in one line and keeps the run's saves; an output that is one of the data folder's own
// files (the saves above all) is refused before anything runs, and the file is left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/platform/harness.h"

namespace test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& f) {
    std::stringstream s;
    s << std::ifstream(f, std::ios::binary).rdbuf();
    return s.str();
}

std::string exe() {
    return BUSGAME_EXE;
}

// busgame with its stdout and stderr together, on `data` as its data folder.
Run busgame(const fs::path& data, const std::string& args, const std::string& input = "") {
    return run_shell("printf '%s' '" + input + "' | timeout 120 " + exe() + " --no-ads --data-dir " +
                     data.string() + " " + args + " 2>&1");
}

fs::path fresh(const std::string& name) {
    auto dir = write_temp(name, "").concat("-dir");
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string seed(const std::string& name) {
    return (fs::path(BUSGAME_FIXTURES).parent_path().parent_path() / "fuzz" / "seeds" / "recording" / name)
        .string();
}

const std::string kLoadHub =
    "{\"cmd\":\"load\",\"scene\":\"mainmenu\"}\n{\"cmd\":\"advance\",\"frames\":3}\n";
const std::string kRecordFull = "{\"cmd\":\"record\",\"file\":\"/dev/full\"}\n";

TEST(Outputs, AFileThatCannotBeWrittenFailsTheRunAndKeepsItsSaves) {
    struct Case {
        const char* what;
        std::string args, input;
        const char* saying;
    };
    const Case cases[] = {
        {"autoplay's recording", "autoplay --levels 1 --record /dev/full", "", "--record /dev/full"},
        {"autoplay's trace", "autoplay --levels 1 --trace /dev/full", "", "--trace /dev/full"},
        {"the driver's recording", "drive --record /dev/full", kLoadHub, "--record /dev/full"},
        {"the driver's trace file", "drive", kRecordFull + kLoadHub,
         "cannot write the trace to \"/dev/full\""},
        {"the replay's trace", "replay " + seed("level2.rec") + " --trace /dev/full", "",
         "cannot write the trace to \"/dev/full\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = fresh("full");
        auto r = busgame(data, c.args, c.input);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.saying), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("terminate"), std::string::npos) << r.out;
        if (std::string(c.args).rfind("autoplay", 0) == 0) {
            EXPECT_NE(r.out.find("1/1 levels completed"), std::string::npos) << r.out;
            EXPECT_NE(busgame(data, "prefs get Level0").out.find('1'), std::string::npos)
                << "the level stays saved";
        }
    }
    // The driver says so when asked how it records, once the file stopped taking events.
    auto r = busgame(fresh("full-record"), "drive", kRecordFull + kLoadHub + "{\"cmd\":\"record\"}\n");
    EXPECT_NE(r.out.find(R"({"ok":false,"error":"cannot write the trace to \"/dev/full\")"),
              std::string::npos)
        << r.out;
}

TEST(Outputs, TheDataFoldersOwnFilesAreNeverWrittenOver) {
    auto data = fresh("own");
    ASSERT_EQ(busgame(data, "autoplay --levels 1").code, 0);
    auto store = data / "prefs.db";
    const std::string saved = slurp(store);
    ASSERT_FALSE(saved.empty());
    auto rec =
        fs::path(BUSGAME_FIXTURES).parent_path().parent_path() / "fuzz" / "seeds" / "recording" / "menu.rec";
    // The same file by another name: a link into the folder from outside it.
    auto elsewhere = fresh("own-link");
    fs::create_symlink(store, elsewhere / "link.db");
    fs::create_hard_link(store, elsewhere / "hard.db");
    const std::string trace = (fs::path(BUSGAME_FIXTURES) / "replay" / "trace.jsonl").string();
    for (const std::string& out :
         {store.string(), (data / "prefs.db-wal").string(), (data / "analytics.jsonl").string(),
          (elsewhere / "link.db").string(), (elsewhere / "hard.db").string()}) {
        const std::string commands[] = {
            "autoplay --levels 1 --trace " + out,
            "autoplay --levels 1 --record " + out,
            "drive --record " + out,
            "replay " + rec.string() + " --trace " + out,
            "map --level 1 -o " + out,
            "timeline " + trace + " -o " + out,
            "validate --json-schema " + out,
        };
        for (const std::string& args : commands) {
            SCOPED_TRACE(args);
            auto r = busgame(data, args);
            EXPECT_EQ(r.code, 2) << r.out;
            EXPECT_NE(r.out.find("the game's own"), std::string::npos) << r.out;
            EXPECT_EQ(slurp(store), saved);
        }
        auto r = busgame(data, "drive", "{\"cmd\":\"record\",\"file\":\"" + out + "\"}\n");
        EXPECT_NE(r.out.find("the game's own"), std::string::npos) << r.out;
        EXPECT_EQ(slurp(store), saved);
    }
    EXPECT_NE(busgame(data, "prefs get Level0").out.find('1'), std::string::npos);
    // Beside the store is still a place for a trace of one's own.
    EXPECT_EQ(busgame(data, "autoplay --levels 1 --trace " + (data / "run.jsonl").string()).code, 0);
}

} // namespace
} // namespace test
