// Runs the built busgame against a fresh data folder, as a player or tester would.
#include <gtest/gtest.h>

#include "platform/services/preferences.h"
#include "support.h"

namespace {

// Each test gets its own dir, so no value written by one test reaches another. The data folder
// inside it does not exist until the program or the test makes it.
class PrefsCommand : public testing::Test {
protected:
    test::RunResult prefs(std::vector<std::string> args) {
        std::vector<std::string> argv = {BUSGAME_EXE, "--data-dir", (dir / "data").string(), "prefs"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The captured run.out and run.err land in dir itself, beside the data folder, and each
        // call truncates them, so a result holds the output of its own run only.
        return test::run(argv, dir.path());
    }
    test::TempDir dir;
};

TEST_F(PrefsCommand, SetGetAndListRoundTrip) {
    // Level0 and level0 differ only in case and must stay two keys; the two long numbers are the
    // ends of the signed 32-bit range.
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"Level0", "1"},         {"level0", "2"},  {"TotalCash", "2147483647"},
        {"Debt", "-2147483648"}, {"Seven", "007"},
    };
    for (auto& [key, value] : writes) {
        auto r = prefs({"set", key, value});
        EXPECT_EQ(r.code, 0) << key << ": " << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.db"));

    EXPECT_EQ(prefs({"get", "TotalCash"}).out, "2147483647\n");
    EXPECT_EQ(prefs({"get", "level0"}).out, "2\n");
    auto absent = prefs({"get", "Level9"});
    EXPECT_EQ(absent.code, 0);
    EXPECT_EQ(absent.out, "0\n");

    auto list = prefs({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    // Keys come in byte order, where capitals sort before small letters, so level0 follows
    // TotalCash. 007 was kept as a number and comes back as 7.
    EXPECT_EQ(list.out, "Debt = -2147483648\nLevel0 = 1\nSeven = 7\nTotalCash = 2147483647\nlevel0 = 2\n");
    EXPECT_EQ(engine::PreferenceStore(dir / "data" / "prefs.db").get("Seven"), 7);
}

TEST_F(PrefsCommand, RefusesValuesThatAreNotSigned32BitIntegers) {
    ASSERT_EQ(prefs({"set", "TotalCash", "5"}).code, 0);
    for (std::string bad :
         {"abc", "1.5", "2147483648", "-2147483649", "", "12abc", "0x10", " 5", "5 ", "1e3"}) {
        auto r = prefs({"set", "TotalCash", bad});
        EXPECT_NE(r.code, 0) << '"' << bad << '"';
        EXPECT_NE(r.err.find("whole number"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find('"' + bad + '"'), std::string::npos) << r.err;
    }
    EXPECT_EQ(prefs({"get", "TotalCash"}).out, "5\n") << "a refused value must not be written";
    EXPECT_EQ(prefs({"list"}).out, "TotalCash = 5\n");
}

TEST_F(PrefsCommand, MissingArgumentsFailWithUsage) {
    for (auto args : std::vector<std::vector<std::string>>{{}, {"get"}, {"set", "Level0"}, {"bogus"}}) {
        auto r = prefs(args);
        EXPECT_NE(r.code, 0);
        // A program that failed to start would also give a non-zero code; text on stderr shows
        // that it ran and refused.
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(PrefsCommand, DamagedStoreIsReportedAndSetAside) {
    // write_file does not create folders, so the data folder has to exist first.
    std::filesystem::create_directories(dir / "data");
    test::write_file(dir / "data" / "prefs.db", "definitely not a database");
    auto r = prefs({"list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("prefs.db.damaged-"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(PrefsCommand, HelpDescribesEverySubcommand) {
    auto r = prefs({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"list", "get", "set"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

} // namespace
