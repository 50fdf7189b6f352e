// The driver's commands as a tester uses them, its help equal to the docs, and the trace it reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/world.h"
#include "platform/services/standard_services.h"
#include "tests/automation/driver_support.h"

namespace {

using nlohmann::json;
using test::DriverSession;
using test::Fragile;

// The rows of the command table in docs/automation.md.
std::vector<std::string> docs_table() {
    // The path is built from a source directory fixed at build time, so the working directory
    // doesn't matter. A file that can't be opened gives no lines, and the result is then an empty
    // list rather than an exception.
    std::ifstream in(std::string(BUSGAME_SOURCE_DIR) + "/docs/automation.md");
    std::vector<std::string> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Reading starts at this exact header text, so tables earlier in the document are passed
        // over. Rewording the header in the docs leaves the result empty.
        if (line.rfind("| command | arguments | answer |", 0) == 0) {
            inside = true;
            continue;
        }
        // The separator row also begins with a bar, so it has to be dropped before the test below
        // would let it be collected as a command.
        if (!inside || line.rfind("|---", 0) == 0) continue;
        // The first line without a leading bar ends the table, which keeps later tables in the
        // same document out of the result.
        if (line.rfind("|", 0) != 0) break;
        rows.push_back(line);
    }
    return rows;
}

// Rebuilds each docs row from the driver's own help answer and compares text and order exactly. On
// a mismatch the failure message prints the whole expected table, ready to paste into the docs.
TEST(Driver, HelpIsTheDocsTable) {
    DriverSession s;
    auto help = s.ask(R"({"cmd":"help"})");
    ASSERT_TRUE(help["ok"]);
    std::vector<std::string> expected;
    std::string table;
    for (auto& c : help["commands"]) {
        std::string args = c["args"];
        // An empty argument list must leave one space between the bars: a command x without
        // arguments gives "| `x` | | help |", and with argument n it gives "| `x` | n | help |".
        std::string row = "| `" + c["name"].get<std::string>() + "` |" + (args.empty() ? "" : " " + args) +
                          " | " + c["help"].get<std::string>() + " |";
        expected.push_back(row);
        table += row + "\n";
    }
    EXPECT_EQ(docs_table(), expected) << "docs/automation.md's command table should read:\n" << table;
    // The comparison above relies on the help answer alone, so this ties that answer to the
    // driver's real command list: a command left out of both help and docs would otherwise pass.
    ASSERT_EQ(engine::Driver::commands().size(), help["commands"].size());
}

// An unknown command is refused with an error that names the known ones. Finding one real command
// name in the text stands for the list being there.
TEST(Driver, EveryCommandHasHelpAndAnUnknownOneListsThem) {
    for (auto& c : engine::Driver::commands())
        EXPECT_FALSE(c.help.empty()) << c.name;
    DriverSession s;
    auto a = s.ask(R"({"cmd":"fly"})");
    EXPECT_FALSE(a["ok"]);
    EXPECT_NE(a["error"].get<std::string>().find("set_time_scale"), std::string::npos);
}

// Both components get a target that exists, /R/B for A and /R/B/C for B, because Fragile reads its
// target in every update and would otherwise abort as frames run.
const char* kScene = R"({"objects":[{"name":"R","children":[
    {"name":"A","components":[{"type":"Fragile","target":"../B"}]},
    {"name":"B","components":[{"type":"Fragile","target":"./C"}],"children":[{"name":"C"},{"name":"D"}]}]}]})";

// References in a set command are resolved from the object that holds the component, here /R/B,
// and are read back as absolute paths.
TEST(Driver, SetResolvesReferencesAsTheSceneFileDoes) {
    DriverSession s;
    ASSERT_TRUE(s.load_text("refs.json", kScene)["ok"]);
    struct Case {
        const char* value;
        const char* reads;
    };
    // From /R/B, "./D" goes down to a child, "../A" goes up to R and across to a sibling, and
    // "./C/.." goes down and back up to /R/B itself. A leading slash starts from the root instead.
    const Case cases[] = {{"./D", "/R/B/D"}, {"../A", "/R/A"},     {"..", "/R"},
                          {".", "/R/B"},     {"/R/B/C", "/R/B/C"}, {"./C/..", "/R/B"}};
    for (auto& c : cases) {
        auto a = s.ask(std::string(R"({"cmd":"set","path":"/R/B","type":"Fragile","fields":{"other":")") +
                       c.value + "\"}}");
        ASSERT_TRUE(a["ok"]) << c.value << ": " << a.dump();
        auto& fields = a["object"]["components"][0]["fields"];
        EXPECT_EQ(fields["other"], c.reads) << c.value;
    }
    auto missing = s.ask(R"({"cmd":"set","path":"/R/B","type":"Fragile","fields":{"other":"./Nope"}})");
    EXPECT_FALSE(missing["ok"]);
    EXPECT_EQ(missing["error"],
              "Fragile, field \"other\" (object): no object at \"./Nope\"; nothing was changed");
    // The counter is registered as a static field, so it belongs to no single object and the set
    // command refuses it.
    auto wrong = s.ask(R"({"cmd":"set","path":"/R/B","type":"Fragile","fields":{"counter":1}})");
    EXPECT_EQ(wrong["error"], "Fragile: field \"counter\" is not set from scene data");
}

// The count is kept per type and operation, across objects and whichever way the call was made.
// Two driver calls, one on A and one on B, plus repeats at 0.5, 1.0, 1.5 and 2.0 seconds make 6.
TEST(Driver, CountsCallsOfANamedOperation) {
    DriverSession s;
    ASSERT_TRUE(s.load_text("refs.json", kScene)["ok"]);
    // Asks the driver afresh at each use, so the same lambda gives the count before and after the
    // calls.
    auto count = [&] { return s.ask(R"({"cmd":"calls","type":"Fragile","op":"tick"})")["calls"]; };
    EXPECT_EQ(count(), 0);
    s.ask(R"({"cmd":"call","path":"/R/A","type":"Fragile","op":"tick"})");
    s.ask(R"({"cmd":"call","path":"/R/B","type":"Fragile","op":"tick"})");
    s.world.scene()->find("/R/A")->get_component<Fragile>()->invoke_repeating("tick", 0.5, 0.5);
    s.ask(R"({"cmd":"advance","seconds":2})");
    EXPECT_EQ(count(), 6);
    EXPECT_FALSE(s.ask(R"({"cmd":"calls","type":"Fragile","op":"fly"})")["ok"]);
}

// The counter outlives the session and is shared by the whole test process, so this test has to
// put it back.
TEST(Driver, ReadsAndSetsProcessWideStatics) {
    DriverSession s;
    EXPECT_EQ(s.ask(R"({"cmd":"get_static","type":"Fragile","field":"counter"})")["value"], 7);
    EXPECT_TRUE(s.ask(R"({"cmd":"set_static","type":"Fragile","field":"counter","value":9})")["ok"]);
    EXPECT_EQ(s.ask(R"({"cmd":"get_static","type":"Fragile","field":"counter"})")["value"], 9);
    EXPECT_FALSE(s.ask(R"({"cmd":"get_static","type":"Fragile","field":"taken"})")["ok"]) << "not a static";
    // Other tests expect the initial 7. The checks above are EXPECTs, which carry on after a
    // failure, so a failed one still reaches this reset.
    Fragile::counter = 7;
}

// With no trace options given, headless mode decides: on without a window, off with one. Giving
// options explicitly turns recording on in a windowed world too.
TEST(Trace, RecordsHeadlessAndNothingInTheWindowUnlessAsked) {
    engine::WorldOptions window = test::quiet_options();
    window.headless = false;
    EXPECT_FALSE(engine::World(window, engine::standard_services()).trace().on());
    EXPECT_TRUE(engine::World(test::quiet_options(), engine::standard_services()).trace().on());
    window.trace = engine::TraceOptions{};
    EXPECT_TRUE(engine::World(window, engine::standard_services()).trace().on());
}

// Ten events with values 0 to 9 go into a ring of three, leaving 7, 8 and 9. Indices count from
// the start of the run, not from the ring's first slot, so 7 is still event 7 and 6 gives null.
TEST(Trace, ARingHoldsTheLastEventsAndIndicesStayValid) {
    engine::Trace t;
    t.configure({.record = true, .keep = 3, .stream = {}});
    for (int i = 0; i < 10; ++i)
        t.record("n", engine::Value(i));
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.first(), 7u);
    EXPECT_EQ(t.next(), 10u);
    EXPECT_EQ(t.at(6), nullptr);
    ASSERT_NE(t.at(7), nullptr);
    EXPECT_EQ(t.at(7)->data.as_int(), 7);
    EXPECT_EQ(t.events().back().data.as_int(), 9);
}

// A repeat is folded into the event already held for it, and two numbers are kept apart: the
// returned total for the run, and the count stored in the held event.
TEST(Trace, ARepeatCountsWhileHeldAndStartsAfreshOnceDropped) {
    engine::Trace t;
    t.configure({.record = true, .keep = 2, .stream = {}});
    auto fault = [] {
        engine::Value d = engine::Value::object();
        d.set("where", "X.update");
        return d;
    };
    EXPECT_EQ(t.record_repeat("aborted", fault()), 1u);
    EXPECT_EQ(t.record_repeat("aborted", fault()), 2u);
    EXPECT_EQ(t.size(), 1u);
    EXPECT_EQ(t.events()[0].data.find("count")->as_int(), 2);
    // Two more events fill the ring of two and push the aborted one out, so the next repeat has
    // nothing to add to. The total goes on to 3 while the new event starts at 1.
    t.record("other");
    t.record("other");
    EXPECT_EQ(t.record_repeat("aborted", fault()), 3u) << "the run's total";
    EXPECT_EQ(t.events().back().data.find("count")->as_int(), 1)
        << "a fresh event once the first was dropped";
}

// Marks 0 to 4 go into a ring of two, so 3 and 4 remain. Asking from 1 misses 1 and 2, hence
// dropped is 2, and next is 5, the index to ask from the next time.
TEST(Driver, TraceSinceSaysWhatARingDropped) {
    DriverSession s;
    auto r = s.ask(R"({"cmd":"record","keep":2})");
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_EQ(r["keep"], 2);
    for (int i = 0; i < 5; ++i)
        s.world.trace().record("mark", engine::Value(i));
    auto a = s.ask(R"({"cmd":"trace","since":1})");
    EXPECT_EQ(a["events"].size(), 2u);
    EXPECT_EQ(a["events"][0]["data"], 3);
    EXPECT_EQ(a["dropped"], 2);
    EXPECT_EQ(a["next"], 5);
    // Asking from the next index is the normal polling case when nothing new has happened: no
    // events, and nothing counted as dropped.
    auto later = s.ask(R"({"cmd":"trace","since":5})");
    EXPECT_TRUE(later["events"].empty());
    EXPECT_EQ(later["dropped"], 0);
    EXPECT_FALSE(s.ask(R"({"cmd":"record","keep":-1})")["ok"]);
    EXPECT_FALSE(s.ask(R"({"cmd":"record","file":"/no/such/folder/trace.jsonl"})")["ok"]);
    EXPECT_EQ(s.world.trace().options().keep, 2u) << "a refused change changes nothing";
}

// Naming a file starts the stream and an empty name stops it. The third mark comes after the stop,
// so the file holds two lines.
TEST(Driver, TraceStreamsToAFileAsJsonLines) {
    auto file = test::write_temp("trace.jsonl", "");
    DriverSession s;
    ASSERT_TRUE(s.ask(R"({"cmd":"record","file":")" + file.string() + "\"}")["ok"]);
    s.world.trace().record("mark", engine::Value(1));
    s.world.trace().record("mark", engine::Value(2));
    ASSERT_TRUE(s.ask(R"({"cmd":"record","file":""})")["ok"]);
    s.world.trace().record("mark", engine::Value(3));
    std::ifstream in(file);
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "mark");
    EXPECT_EQ(lines[1]["data"], 2);
}

TEST(Driver, RecordingOffKeepsNothing) {
    DriverSession s;
    ASSERT_TRUE(s.ask(R"({"cmd":"record","on":false})")["ok"]);
    s.world.trace().record("mark");
    EXPECT_EQ(s.world.trace().size(), 0u);
}

} // namespace
