// Hostile input as a tester throws it at the engine: deep nesting, integers past their type,
// runaway clocks, half-applied changes, faults repeating every frame. None of it takes the
// session down, and each refusal leaves the state as it was.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/json_bridge.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"
#include "tests/automation/driver_support.h"

namespace {

using nlohmann::json;
using test::DriverSession;
using test::Fragile;

// The count must not be negative: the cast to an unsigned size would turn it into an enormous
// reservation.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Objects whose children nest `depth` deep.
std::string nested_objects(int depth) {
    // Each object adds two levels of JSON, itself and its children array, on top of two for the
    // outer object and its list. A depth of 2 gives 6 levels, and the innermost children array is
    // empty.
    return R"({"objects":[)" + repeat(R"({"name":"a","children":[)", depth) + repeat("]}", depth) + "]}";
}

// A depth of 2 gives "[[]]", so depth and JSON levels are equal here.
std::string nested_array(int depth) {
    return repeat("[", depth) + repeat("]", depth);
}

// The nesting limit has to hold wherever the depth sits: in the object tree, in an object's own
// property and in a component's field. A refusal gives no scene and exactly one error.
TEST(HostileInput, DeepSceneFilesAreRefusedWithTheFileAndThePlace) {
    engine::World world(test::quiet_options(), engine::standard_services());
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"children 9000 deep", nested_objects(9000)},
        {"a position 20000 deep", R"({"objects":[{"name":"a","position":)" + nested_array(20000) + "}]}"},
        {"a field value 20000 deep", R"({"objects":[{"name":"a","components":[{"type":"Fragile","target":)" +
                                         nested_array(20000) + "}]}]}"},
    };
    for (auto& c : cases) {
        // A fresh list for each case, so that the count of one below isn't mixed with earlier
        // errors.
        std::vector<std::string> errors;
        auto scene = engine::SceneLoader(world).load_text(c.text, "deep.json", "deep", -1, errors);
        EXPECT_EQ(scene, nullptr) << c.what;
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0].rfind("deep.json: line 1, column ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("nested deeper than 128 levels"), std::string::npos) << errors[0];
    }
}

TEST(HostileInput, SceneFilesNestedWithinTheLimitLoad) {
    // 60 objects deep is 122 levels of JSON: as deep as a scene may go, give or take.
    DriverSession s;
    auto a = s.load_text("deep60.json", nested_objects(60));
    ASSERT_TRUE(a["ok"]) << a.dump();
    // The path names the innermost of the 60 objects, which shows that the whole chain was built
    // and not just its top.
    std::string path = repeat("/a", 60);
    EXPECT_TRUE(s.ask(R"({"cmd":"get","path":")" + path + "\"}")["ok"]);
}

// The deep value is put in an operation's argument, a field, a static's value and a member of the
// time command. They are refused with the same message, and the driver must still answer an
// ordinary line afterwards.
TEST(HostileInput, DeepDriverLinesAreRefusedAndTheSessionGoesOn) {
    DriverSession s;
    ASSERT_TRUE(
        s.load_text("one.json", R"({"objects":[{"name":"A","components":[{"type":"Fragile"}]}]})")["ok"]);
    const std::string deep = nested_array(100000);
    for (const std::string& line : {
             R"({"cmd":"call","path":"/A","type":"Fragile","op":"take","arg":)" + deep + "}",
             R"({"cmd":"set","path":"/A","type":"Fragile","fields":{"target":)" + deep + "}}",
             R"({"cmd":"set_static","type":"Fragile","field":"counter","value":)" + deep + "}",
             R"({"cmd":"time","x":)" + repeat(R"({"a":)", 50000) + "1" + repeat("}", 50000) + "}",
         }) {
        auto a = s.ask(line);
        EXPECT_FALSE(a["ok"]);
        EXPECT_NE(a["error"].get<std::string>().find("line 1, column "), std::string::npos) << a["error"];
        EXPECT_NE(a["error"].get<std::string>().find("nested deeper than 128 levels"), std::string::npos)
            << a["error"];
    }
    EXPECT_TRUE(s.ask(R"({"cmd":"time"})")["ok"]);
}

// The values are chosen so that a silent narrowing would look plausible. 4294967297 cut to 32 bits
// is 1, 4294967301 is 5, and -2147483649 wraps to 2147483647; 2147483648 is one past the largest
// 32-bit integer.
TEST(HostileInput, IntegersPastTheirTypeAreRefusedAndChangeNothing) {
    DriverSession s;
    ASSERT_TRUE(
        s.load_text("one.json", R"({"objects":[{"name":"A","components":[{"type":"Fragile"}]}]})")["ok"]);
    // This reference points into the loaded scene and is read again after the cases. It stays
    // valid because the one load among them is refused, leaving the scene in place.
    Fragile& f = *s.world.scene()->find("/A")->get_component<Fragile>();
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {R"({"cmd":"set_pref","key":"TotalCash","value":18446744073709551615})",
         "\"value\" must be an integer"},
        {R"({"cmd":"set_pref","key":"TotalCash","value":2147483648})", "\"value\" must be an integer"},
        {R"({"cmd":"set_pref","key":"TotalCash","value":-2147483649})", "\"value\" must be an integer"},
        {R"({"cmd":"advance","frames":4294967297})", "\"frames\" must be an integer from 0 to 1000000"},
        {R"({"cmd":"advance","frames":-2147483649})", "\"frames\" must be an integer from 0 to 1000000"},
        {R"({"cmd":"advance","frames":-1})", "\"frames\" must be an integer from 0 to 1000000"},
        {R"({"cmd":"load","scene":"first","level":4294967297})", "\"level\" must be an integer"},
        {R"({"cmd":"call","path":"/A","type":"Fragile","op":"take","arg":4294967301})",
         "\"arg\" must be an integer"},
        {R"({"cmd":"call","path":"/A","type":"Fragile","op":"take","arg":18446744073709551615})",
         "\"arg\" must be an integer"},
        {R"({"cmd":"set","path":"/A","type":"Fragile","fields":{"taken":18446744073709551615}})",
         "out of range"},
        {R"({"cmd":"set","path":"/A","type":"Fragile","fields":{"taken":4294967297}})", "out of range"},
        {R"({"cmd":"set_static","type":"Fragile","field":"counter","value":18446744073709551615})",
         "out of range"},
        {R"({"cmd":"trace","since":18446744073709551615})", "\"since\" must be an integer"},
    };
    // Taken after the load, which runs a frame of its own, so the later comparison covers just the
    // refused commands.
    auto frame = s.world.clock().frame();
    for (auto& c : cases) {
        auto a = s.ask(c.line);
        EXPECT_FALSE(a["ok"]) << c.line;
        // A missing error reads as an empty string here, so an answer without one fails the search
        // instead of throwing.
        EXPECT_NE(a.value("error", "").find(c.error), std::string::npos) << c.line << "\n" << a.dump();
    }
    // No value at all is expected, not zero: a refused write must not even create the key.
    EXPECT_EQ(s.world.prefs().find("TotalCash"), std::nullopt);
    EXPECT_EQ(s.world.clock().frame(), frame);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(f.taken, 0);
    EXPECT_EQ(Fragile::counter, 7);
    EXPECT_EQ(s.world.scene()->name(), "one");
}

// A scene value reaches an operation without passing the driver's own argument checks, so the
// conversion checks the range itself. An ordinary negative passes, 2^32 + 1 throws, and the
// largest unsigned 64-bit number is refused before it can become an engine value.
TEST(HostileInput, OperationArgumentsFromSceneDataAreRangeChecked) {
    EXPECT_EQ(engine::Arg::from_value(engine::Value(std::int64_t{-5})).i, -5);
    EXPECT_THROW(engine::Arg::from_value(engine::Value(std::int64_t{4294967297})), engine::FieldError);
    EXPECT_THROW(engine::from_nlohmann(engine::parse_nlohmann("18446744073709551615")), engine::FieldError);
}

// An advance is limited to 1000000 frames. At 60 frames a second 1e8 seconds would be 6000000000
// frames, and 1000001 frames is one too many. Negative numbers, fractions of a frame and numbers
// in quotes are refused as well.
TEST(HostileInput, AdvanceIsBoundedAndRefusesWhatIsNotADuration) {
    DriverSession s;
    const char* refused[] = {
        R"({"cmd":"advance","seconds":-1})",     R"({"cmd":"advance","seconds":1e8})",
        R"({"cmd":"advance","seconds":1e10})",   R"({"cmd":"advance","seconds":1e300})",
        R"({"cmd":"advance","frames":1000001})", R"({"cmd":"advance","seconds":"1"})",
        R"({"cmd":"advance","frames":1.5})",
    };
    for (const char* line : refused) {
        auto a = s.ask(line);
        EXPECT_FALSE(a["ok"]) << line;
    }
    // Both clocks still at zero show that a refused advance did not run part of the way before
    // giving up.
    EXPECT_EQ(s.world.clock().frame(), 0u);
    EXPECT_EQ(s.world.clock().game_nanos(), 0);
    // The largest advance at 60 fps is a little over 4.6 hours; that much is fine.
    EXPECT_NE(s.ask(R"({"cmd":"advance","seconds":1e5})")["error"].get<std::string>().find("split it"),
              std::string::npos);
    // No scene was loaded and nothing has advanced yet, so half a second at 60 frames a second
    // ends on frame 30 exactly.
    auto ok = s.ask(R"({"cmd":"advance","seconds":0.5})");
    EXPECT_TRUE(ok["ok"]);
    EXPECT_EQ(ok["frame"], 30);
}

// Both ends of the range are allowed, and 100.5 lies just past the upper one. The scale is read
// after each refusal to show that it was neither changed nor clamped.
TEST(HostileInput, TimeScalesOutsideTheirRangeLeaveTheClockAsItWas) {
    DriverSession s;
    for (const char* line :
         {R"({"cmd":"set_time_scale","scale":1e300})", R"({"cmd":"set_time_scale","scale":100.5})",
          R"({"cmd":"set_time_scale","scale":-1})", R"({"cmd":"set_time_scale","scale":"2"})"}) {
        auto a = s.ask(line);
        EXPECT_FALSE(a["ok"]) << line;
        EXPECT_NE(a.value("error", "").find("from 0 to 100"), std::string::npos) << a.dump();
        EXPECT_EQ(s.world.clock().time_scale(), 1) << line;
    }
    EXPECT_TRUE(s.ask(R"({"cmd":"set_time_scale","scale":100})")["ok"]);
    EXPECT_TRUE(s.ask(R"({"cmd":"advance","frames":60})")["ok"]);
    // Sixty frames of a sixtieth of a second at scale 100 make 100 seconds of game time. The
    // tolerance is there because a sixtieth of a second is not a whole number of nanoseconds.
    EXPECT_NEAR(s.world.clock().time(), 100, 1e-4);
}

// Unlike the driver, which refuses such values, the clock itself brings them into range. Code that
// calls it directly gets the nearest limit, and no error.
TEST(HostileInput, TheClockHoldsScalesAndDurationsInTheirRange) {
    engine::Clock c;
    c.set_time_scale(1e300);
    EXPECT_EQ(c.time_scale(), engine::kMaxTimeScale);
    // A positive time after one step at the largest scale shows that the product did not overflow
    // into a negative number.
    c.advance(engine::to_nanos(1.0 / 60));
    EXPECT_GT(c.game_nanos(), 0);
    // Not-a-number compares false with everything, so an ordinary range comparison can let it
    // through. It has to end up as 0, both as a scale and as a duration.
    c.set_time_scale(std::nan(""));
    EXPECT_EQ(c.time_scale(), 0);
    // Converting a double that doesn't fit into an integer is undefined in C++, so the limit must
    // be applied before the conversion, on the negative side too.
    EXPECT_EQ(engine::to_nanos(1e300), engine::to_nanos(engine::kMaxSeconds));
    EXPECT_EQ(engine::to_nanos(-1e300), -engine::to_nanos(engine::kMaxSeconds));
    EXPECT_EQ(engine::to_nanos(std::nan("")), 0);
}

// A's target exists, so this scene runs without aborting. The set test needs that valid starting
// state, and the load test uses it as the scene with nothing to report.
const char* kTwoObjects = R"({"objects":[
    {"name":"A","components":[{"type":"Fragile","target":"/B"}]},
    {"name":"B","children":[{"name":"C"}]}]})";

// Each refused line joins something acceptable to something that isn't, such as a good position
// with a bad active flag. Applying changes as they are read would leave the good half behind, so
// the whole command has to be checked first.
TEST(HostileInput, SetIsAllOrNothing) {
    DriverSession s;
    ASSERT_TRUE(s.load_text("two.json", kTwoObjects)["ok"]);
    // This snapshot holds the object's whole description, so a change in a property that the
    // refused line didn't mention would be noticed too.
    auto before = s.ask(R"({"cmd":"get","path":"/A"})")["object"];
    const char* refused[] = {
        R"({"cmd":"set","path":"/A","position":[1,2,3],"active":"yes"})",
        R"({"cmd":"set","path":"/A","active":false,"rotation":[0,90]})",
        R"({"cmd":"set","path":"/A","position":[1,2,3],"type":"Fragile","fields":{"nope":1}})",
        R"({"cmd":"set","path":"/A","active":false,"type":"Fragile","fields":{"taken":5,"target":"/Nowhere"}})",
        R"({"cmd":"set","path":"/A","type":"Fragile","fields":{"target":"/B/C","taken":5,"other":3}})",
        R"({"cmd":"set","path":"/A","type":"Fragile","fields":{"taken":5,"enabled":"no"}})",
        R"({"cmd":"set","path":"/A","position":[1,2,3],"type":"Nothing","fields":{}})",
    };
    for (const char* line : refused) {
        auto a = s.ask(line);
        EXPECT_FALSE(a["ok"]) << line;
        EXPECT_EQ(s.ask(R"({"cmd":"get","path":"/A"})")["object"], before) << line;
    }
}

// With no target, update aborts in each frame, yet the hook is called again in the next one. A
// minute is 3600 frames and the load adds one, so a single event counts 3601 instead of filling
// the trace.
TEST(HostileInput, AFaultInAnEveryFrameHookIsRecordedOnceWithACount) {
    DriverSession s;
    ASSERT_TRUE(
        s.load_text("null.json", R"({"objects":[{"name":"Hub","components":[{"type":"Fragile"}]}]})")["ok"]);
    ASSERT_TRUE(s.ask(R"({"cmd":"advance","seconds":60})")["ok"]);
    auto events = s.ask(R"({"cmd":"trace"})")["events"];
    int aborted = 0;
    for (auto& e : events)
        if (e["kind"] == "aborted") {
            // Counted by hand because the trace can hold events of other kinds; the check after
            // the loop then shows that there was just one of this kind.
            ++aborted;
            EXPECT_EQ(e["data"]["where"], "Fragile.update");
            EXPECT_EQ(e["data"]["count"], 3601) << "the load's frame and a minute's";
        }
    EXPECT_EQ(aborted, 1);
}

// A start that aborts doesn't make the load fail: the answer is still ok and lists what aborted,
// with start first.
TEST(HostileInput, LoadSaysWhatAbortedDuringTheScenesStart) {
    DriverSession s;
    auto a = s.load_text(
        "start.json", R"({"objects":[{"name":"L","components":[{"type":"Fragile","fail_at_start":true}]}]})");
    ASSERT_TRUE(a["ok"]) << a.dump();
    ASSERT_TRUE(a.contains("aborted")) << a.dump();
    EXPECT_EQ(a["aborted"][0]["where"], "Fragile.start");
    EXPECT_TRUE(a["aborted"][0]["missing_reference"]);
    // Loading a second scene in the same session shows that the list covers one load: the earlier
    // abort must not turn up in this answer.
    auto fine = s.load_text("fine.json", kTwoObjects);
    EXPECT_FALSE(fine.contains("aborted")) << fine.dump();
}

} // namespace
