/*
 * Checks how level events are named and how AnalyticsService records them: one JSON line appended
 * to a file and one trace event per report. The file is read back as text and parsed line by line,
 * so the tests hold the stored format as well as the content. The last test kills a writing
 * process to show that a report which has returned is already kept.
 */
#include "platform/services/analytics.h"

#include <gtest/gtest.h>

#include <ctime>

#include "game/services/level_events.h"
#include "platform/core/trace.h"
#include "support.h"

using engine::AnalyticsService;
using game::LevelEvent;

namespace {

// A newline at the end of the text adds no empty entry, while a last line cut off before its
// newline is still returned and would count.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The level text is joined to the prefix unchanged: "12" gives level_complete_12, and an empty
// text leaves the bare prefix.
TEST(LevelEventName, PrefixAndLevelText) {
    const std::vector<std::tuple<LevelEvent, std::string, std::string>> cases = {
        {LevelEvent::Pause, "0", "level_pause_0"},         {LevelEvent::Resume, "0", "level_resume_0"},
        {LevelEvent::Restart, "0", "level_restart_0"},     {LevelEvent::Home, "0", "level_home_0"},
        {LevelEvent::Complete, "0", "level_complete_0"},   {LevelEvent::Fail, "0", "leve_fail_0"},
        {LevelEvent::Complete, "12", "level_complete_12"}, {LevelEvent::Fail, "", "leve_fail_"},
    };
    for (auto& [kind, text, name] : cases)
        EXPECT_EQ(game::level_event_name(kind, text), name);
}

TEST(AnalyticsService, AppendsOneJsonLinePerEventAndTracesIt) {
    test::TempDir dir;
    auto file = dir / "data" / "analytics.jsonl";
    std::filesystem::create_directories(file.parent_path());
    // A line from before the first report shows that opening the file appends instead of
    // truncating. Its time of 1 lies outside the measured span, so the time check below skips
    // index 0.
    test::write_file(file, "{\"event\":\"earlier_run\",\"time\":1}\n");

    engine::Trace trace;
    auto before = std::time(nullptr);
    {
        AnalyticsService analytics(file, &trace);
        analytics.report("level_pause_0");
        analytics.report("leve_fail_3");
    }
    // The first service is gone by now, so this one has to open a file that already holds three
    // lines.
    AnalyticsService(file, &trace).report("level_complete_0"); // a later run appends too
    auto after = std::time(nullptr);

    auto lines = lines_of(test::read_file(file));
    const std::vector<std::string> names = {"earlier_run", "level_pause_0", "leve_fail_3",
                                            "level_complete_0"};
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto v = engine::parse_json(lines[i]);
        ASSERT_TRUE(v.is_object());
        // The comparison covers the key order too: event first, then time.
        EXPECT_EQ(v.keys(), (std::vector<std::string>{"event", "time"}));
        EXPECT_EQ(v.find("event")->as_string(), names[i]);
        ASSERT_TRUE(v.find("time")->is_int());
        if (i > 0) {
            EXPECT_GE(v.find("time")->as_int(), before);
            EXPECT_LE(v.find("time")->as_int(), after);
        }
    }

    auto traced = trace.of_kind("analytics");
    ASSERT_EQ(traced.size(), 3u);
    // The hand-written first line was not traced, so trace event i belongs to names[i + 1].
    for (std::size_t i = 0; i < traced.size(); ++i)
        EXPECT_EQ(engine::to_json(traced[i].data), R"({"event":")" + names[i + 1] + R"("})");
}

TEST(AnalyticsService, EmptyPathTracesOnly) {
    engine::Trace trace;
    // An empty path turns the file off and leaves the trace as the one output.
    AnalyticsService analytics({}, &trace);
    analytics.report("level_home_0");
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(engine::to_json(trace.events()[0].data), R"({"event":"level_home_0"})");
}

TEST(AnalyticsService, UnusableFolderIsAnError) {
    test::TempDir dir;
    // A regular file stands where the folder should be, so the folder cannot be created. The error
    // comes from the constructor, before any report.
    test::write_file(dir / "blocker", "");
    EXPECT_THROW(AnalyticsService(dir / "blocker" / "analytics.jsonl", nullptr), std::runtime_error);
}

TEST(AnalyticsService, EveryReportedEventSurvivesSigkill) {
    test::TempDir dir;
    auto file = dir / "analytics.jsonl";
    auto acked = test::acknowledged_until_killed(
        [&, analytics = std::shared_ptr<AnalyticsService>()](int i) mutable {
            // Created on the first call and kept in the closure, so later calls append through the
            // same service.
            if (!analytics) analytics = std::make_shared<AnalyticsService>(file, nullptr);
            analytics->report("level_restart_" + std::to_string(i));
        },
        50);
    auto lines = lines_of(test::read_file(file));
    ASSERT_GE(lines.size(), acked.size());
    // One line more than acknowledged is allowed, because the kill can fall between the write and
    // its acknowledgement.
    ASSERT_LE(lines.size(), acked.size() + 1);
    // The number i doubles as the line index, so this also fails if a line is lost or out of
    // order.
    for (int i : acked)
        EXPECT_EQ(engine::parse_json(lines[i]).find("event")->as_string(),
                  "level_restart_" + std::to_string(i));
}

} // namespace
