/*
 * Checks the automation script parser and the file reader in front of it. Script text goes to
 * parse_script with a file name used only for messages, and the events come back sorted by time or
 * a std::runtime_error names the file and line. The cases cover event fields, ordering, malformed
 * input and times that are not finite. read_script gets one input that never ends, to show that
 * its size limit holds.
 */
#include "platform/automation/script.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;

namespace {

TEST(Script, EventsAreReadInTimeOrder) {
    // The quit at 9 stands before the touch at 8.5, and the last line repeats time 6.0, so reading
    // order and time order differ. The comment line, the blank line and the trailing comment give
    // no events.
    auto events = parse_script("# a run\n"
                               "6.0 tap SelectLevel 0\n"
                               "2 key return   # the engine\n"
                               "\n"
                               "4.5 hold up 3\n"
                               "5 click 640 360\n"
                               "7 screenshot shot.png\n"
                               "8 measure 120\n"
                               "9 quit\n"
                               "8.5 touch 1200 600 2\n"
                               "6.0 tap play\n",
                               "run.script");
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].kind, ScriptEvent::Kind::Key);
    EXPECT_EQ(events[0].name, "return");
    EXPECT_EQ(events[1].kind, ScriptEvent::Kind::Hold);
    EXPECT_EQ(events[1].seconds, 3);
    EXPECT_EQ(events[2].kind, ScriptEvent::Kind::Click);
    EXPECT_EQ(events[2].x, 640);
    EXPECT_EQ(events[2].y, 360);
    EXPECT_EQ(events[3].name, "SelectLevel");
    EXPECT_EQ(events[3].arg, "0");
    EXPECT_EQ(events[4].name, "play") << "equal times keep their order";
    // A tap without a second word leaves arg empty rather than failing.
    EXPECT_EQ(events[4].arg, "");
    EXPECT_EQ(events[5].kind, ScriptEvent::Kind::Screenshot);
    EXPECT_EQ(events[6].frames, 120);
    EXPECT_EQ(events[7].kind, ScriptEvent::Kind::Touch);
    EXPECT_EQ(events[7].seconds, 2);
    EXPECT_EQ(events[8].kind, ScriptEvent::Kind::Quit);
}

TEST(Script, MistakesNameTheFileAndLine) {
    // Pairs of script text and the message it must cause. Some messages are only the opening part,
    // since the check looks for a substring.
    const std::pair<const char*, const char*> cases[] = {
        {"soon key up", "run.script:1: expected a time in seconds, got \"soon\""},
        {"1 key up\n2 jump", "run.script:2: unknown event \"jump\""},
        {"1 hold up", "run.script:1: hold needs a duration in seconds"},
        {"1 hold up 0", "run.script:1: hold needs a positive duration"},
        {"1 click 4", "run.script:1: click needs x and y"},
        {"1 quit now", "run.script:1: unexpected \"now\" after the quit event"},
        {"-1 quit", "run.script:1: expected a time in seconds"},
        {"1 measure 0", "run.script:1: measure needs a positive number of frames"},
        {"1 touch 5 5", "run.script:1: touch needs x, y and a duration"},
        // A time that never comes due would hold back every event after it, quit included.
        {"nan quit\n2 quit", "run.script:1: expected a time in seconds, got \"nan\""},
        {"inf key up", "run.script:1: expected a time in seconds, got \"inf\""},
        {"-nan quit", "run.script:1: expected a time in seconds"},
        {"1e999 quit", "run.script:1: expected a time in seconds"},
        {"1 hold up nan", "run.script:1: hold needs a duration in seconds"},
        {"1 touch 5 5 inf", "run.script:1: touch needs x, y and a duration"},
    };
    for (auto& [text, message] : cases) {
        try {
            parse_script(text, "run.script");
            // Reached only when the parser accepted the text. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// A script is read up to a bound: /dev/zero is refused, not read for ever.
TEST(Script, AFileWithoutEndIsRefused) {
    try {
        read_script("/dev/zero");
        ADD_FAILURE() << "read /dev/zero";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/zero: more than 1 MB"), std::string::npos) << e.what();
    }
}

} // namespace
