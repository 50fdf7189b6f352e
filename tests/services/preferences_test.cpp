/*
 * Tests PreferenceStore, a table of text keys and 32-bit values in an SQLite file, mostly by
 * writing through one store and reading through another on the same path. A file the store cannot
 * use is renamed and kept, and an empty store takes its place; set_aside() tells the caller where
 * the old file went. The last tests use other processes, one killed while writing and two writing
 * at once, to check that finished writes stay.
 */
#include "platform/services/preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <random>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "support.h"

using engine::PreferenceStore;

namespace {

struct Entry {
    std::string key;
    std::int32_t value;
};

// Keys differing only in case, quoting and SQL-looking text must stay separate keys.
const std::vector<Entry> kEntries = {
    {"Level0", 1},
    {"level0", 2},
    {"LEVEL0", 3},
    {"TotalCash", INT32_MAX},
    {"Debt", INT32_MIN},
    {"Minus", -1},
    {"Zero", 0},
    {"it's \"quoted\"", 7},
    {"x'); DROP TABLE prefs; --", 8},
    {"", 9},
    {"Fahrzeug\xc3\xbc", 10},
};

TEST(PreferenceStore, KeepsEveryKeyExactlyAcrossReopen) {
    test::TempDir dir;
    auto file = dir / "prefs.db";
    {
        PreferenceStore store(file);
        EXPECT_EQ(store.get("Level0"), 0);
        EXPECT_EQ(store.find("Level0"), std::nullopt);
        // The first pass stores the bitwise complement, which differs from the real value for
        // every number (1 becomes -2, INT32_MAX becomes INT32_MIN). A second write that did not
        // replace the first would therefore show.
        for (auto& e : kEntries)
            store.set(e.key, ~e.value); // overwritten below
        for (auto& e : kEntries)
            store.set(e.key, e.value);
    }
    PreferenceStore store(file);
    EXPECT_FALSE(store.set_aside());
    for (auto& e : kEntries) {
        EXPECT_EQ(store.get(e.key), e.value) << e.key;
        // find tells a stored 0 from a missing key, which get cannot, since it returns 0 for both.
        EXPECT_EQ(store.find(e.key), e.value) << e.key;
    }
    EXPECT_EQ(store.get("Level1"), 0);
    // "level" is only the beginning of a stored key, so keys must match in full.
    EXPECT_EQ(store.get("level"), 0);

    auto listed = store.list();
    std::vector<std::pair<std::string, std::int32_t>> expected;
    for (auto& e : kEntries)
        expected.emplace_back(e.key, e.value);
    // The list is expected in byte order of the keys: the empty key first, and "LEVEL0" before
    // "Level0" before "level0".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST(PreferenceStore, TracesEachWriteAndNoRead) {
    test::TempDir dir;
    engine::Trace trace;
    PreferenceStore store(dir / "prefs.db", &trace);
    store.set("Level3", 1);
    store.get("Level3");
    store.set("TotalCash", -5);
    auto writes = trace.of_kind("pref_write");
    // The total of two, not just the two writes, shows that the read in between left no event.
    ASSERT_EQ(trace.size(), 2u);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(engine::to_json(writes[0].data), R"({"key":"Level3","value":1})");
    EXPECT_EQ(engine::to_json(writes[1].data), R"({"key":"TotalCash","value":-5})");
}

TEST(PreferenceStore, CreatesMissingFolders) {
    test::TempDir dir;
    auto file = dir / "a" / "b" / "prefs.db";
    // This store is destroyed at the end of the statement, so the next line reads from the file
    // through a new one.
    PreferenceStore(file).set("Sound", 1);
    EXPECT_EQ(PreferenceStore(file).get("Sound"), 1);
}

TEST(PreferenceStore, UnusableFolderIsAnError) {
    test::TempDir dir;
    test::write_file(dir / "blocker", "not a folder");
    EXPECT_THROW(PreferenceStore(dir / "blocker" / "prefs.db"), std::runtime_error);
    // The failed attempt must not replace or empty the file that stands in the way.
    EXPECT_EQ(test::read_file(dir / "blocker"), "not a folder");
}

TEST(PreferenceStore, EmptyFileIsAFreshStore) {
    test::TempDir dir;
    // SQLite takes a file of zero bytes for a new database, so it is used in place and not set
    // aside as damaged.
    test::write_file(dir / "prefs.db", "");
    PreferenceStore store(dir / "prefs.db");
    EXPECT_FALSE(store.set_aside());
    store.set("Vehicle0", 1);
    // The first store is still open here, so its write must already be visible to a second
    // connection.
    EXPECT_EQ(PreferenceStore(dir / "prefs.db").get("Vehicle0"), 1);
}

// The index is written without padding or sign, up to INT_MAX. Negative values throw, so no key
// with a minus sign can arise.
TEST(IndexedKey, PlainDecimalDigits) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"Level", 0, "Level0"},       {"Level", 3, "Level3"},     {"Level", 9, "Level9"},
        {"Vehicle", 12, "Vehicle12"}, {"Level", 100, "Level100"}, {"X", INT_MAX, "X2147483647"},
    };
    for (auto& [prefix, index, key] : cases)
        EXPECT_EQ(engine::indexed_key(prefix, index), key);
    EXPECT_THROW(engine::indexed_key("Level", -1), std::invalid_argument);
    EXPECT_THROW(engine::indexed_key("Level", INT_MIN), std::invalid_argument);
}

// A flag is not a plain nonzero test: 2 and -1 count as unset.
TEST(IsFlagSet, OnlyExactlyOne) {
    EXPECT_TRUE(engine::is_flag_set(1));
    for (std::int32_t v : {0, 2, -1, INT32_MAX, INT32_MIN})
        EXPECT_FALSE(engine::is_flag_set(v)) << v;
}

// --- damaged files ---------------------------------------------------------------------------

void make_sqlite(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A failed assertion leaves only this helper, not the test that called it; the test then goes
    // on with whatever file there is.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string random_bytes(std::size_t n) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// One way to spoil a store file. The function receives the path and must leave a file there; the
// name becomes part of the test's name.
struct Damage {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

// "prefs.db.damaged-" followed by a timestamp like 20261223T143000.
bool is_aside_name(const std::string& name) {
    const std::string prefix = "prefs.db.damaged-";
    // The 15 characters are eight digits of date, a "T" at index 8 and six digits of time.
    // Checking the length first keeps the loop inside the string.
    if (name.size() != prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = 0; i < 15; ++i) {
        char c = name[prefix.size() + i];
        // The cast matters because isdigit is undefined for negative char values.
        if (i == 8 ? c != 'T' : !std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamagedStore : public testing::TestWithParam<Damage> {};

TEST_P(DamagedStore, IsKeptAsideAndAnEmptyStoreOpens) {
    test::TempDir dir;
    auto file = dir / "prefs.db";
    GetParam().make(file);
    // Read before the store opens, because opening moves the file away from this path.
    const std::string original = test::read_file(file);

    engine::Trace trace;
    engine::Log log(&trace, /*quiet=*/true);
    PreferenceStore store(file, &trace, &log);

    // Has to stop the test on failure, as the next line dereferences the optional.
    ASSERT_TRUE(store.set_aside());
    auto aside = *store.set_aside();
    EXPECT_TRUE(is_aside_name(aside.filename().string())) << aside;
    EXPECT_EQ(aside.parent_path(), file.parent_path());
    EXPECT_EQ(test::read_file(aside), original) << "the damaged file must be kept as it was";

    auto logs = trace.of_kind("log");
    ASSERT_EQ(logs.size(), 1u);
    const std::string line = logs[0].data.find("line")->as_string();
    // The single log line must contain the full new path, so that a reader of the log can find the
    // old file.
    EXPECT_NE(line.find(aside.string()), std::string::npos) << line;

    EXPECT_TRUE(store.list().empty());
    EXPECT_EQ(store.get("Level0"), 0);
    store.set("Level0", 1);
    // Opens the same path again to show that the replacement is an ordinary store: nothing is set
    // aside a second time and the new value is there.
    PreferenceStore again(file);
    EXPECT_FALSE(again.set_aside());
    EXPECT_EQ(again.get("Level0"), 1);
}

// The cases range from files that are no database at all to valid databases with the wrong
// content: one lacks the prefs table, the other has it with a text value column. A store that
// checked just the file header or the table name would accept some of them.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStore,
    testing::Values(Damage{"RandomBytes", [](auto& f) { test::write_file(f, random_bytes(8192)); }},
                    Damage{"ShortText", [](auto& f) { test::write_file(f, "Level0=1\n"); }},
                    Damage{"SqliteHeaderThenGarbage",
                           [](auto& f) {
                               // The header is 15 characters and a NUL, so the length of 16 is
                               // given to keep that last byte. With 4080 random bytes the file is
                               // 4096 bytes long.
                               test::write_file(f, std::string("SQLite format 3\0", 16) + random_bytes(4080));
                           }},
                    Damage{"ForeignSchema",
                           [](auto& f) {
                               make_sqlite(f, "CREATE TABLE scores (player TEXT, points REAL); "
                                              "INSERT INTO scores VALUES ('ann', 1.5);");
                           }},
                    Damage{"SameTableNameOtherShape",
                           [](auto& f) {
                               make_sqlite(f, "CREATE TABLE prefs (key TEXT, value TEXT); "
                                              "INSERT INTO prefs VALUES ('Level0', 'yes');");
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// The time in the name counts whole seconds, and both copies can fall into the same one. The name
// needs something besides the time then, or the second rename would overwrite the first copy.
TEST(DamagedStoreTwice, SecondCopyGetsItsOwnName) {
    test::TempDir dir;
    auto file = dir / "prefs.db";
    engine::Log log(nullptr, /*quiet=*/true);
    test::write_file(file, "first");
    auto first = PreferenceStore(file, nullptr, &log).set_aside();
    test::write_file(file, "second");
    auto second = PreferenceStore(file, nullptr, &log).set_aside();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(test::read_file(*first), "first");
    EXPECT_EQ(test::read_file(*second), "second");
}

// --- other processes -----------------------------------------------------------------------

TEST(PreferenceStoreDurability, EveryAcknowledgedWriteSurvivesSigkill) {
    test::TempDir dir;
    auto file = dir / "prefs.db";
    // Gives each write its own value, starting at the lowest: i = 1 yields -2147475729. The
    // product stays within an int up to i = 271181.
    auto value_of = [](int i) { return INT32_MIN + i * 7919; };
    auto acked = test::acknowledged_until_killed(
        [&, store = std::shared_ptr<PreferenceStore>()](int i) mutable {
            // Opened on the first call and then reused, so the kill hits a store that is open and
            // in the middle of its writes.
            if (!store) store = std::make_shared<PreferenceStore>(file);
            store->set("k" + std::to_string(i), value_of(i));
        },
        60);
    ASSERT_GE(acked.size(), 60u);

    PreferenceStore store(file);
    // A kill in mid-write must not leave a file that the next start takes for damaged.
    EXPECT_FALSE(store.set_aside());
    for (int i : acked)
        EXPECT_EQ(store.find("k" + std::to_string(i)), value_of(i)) << i;
    // Only the write in flight at the kill may have landed beyond the acknowledged ones.
    auto n = store.list().size();
    EXPECT_TRUE(n == acked.size() || n == acked.size() + 1) << n;
}

TEST(PreferenceStoreConcurrency, TwoProcessesWritingAtOnceKeepEveryWrite) {
    test::TempDir dir;
    auto file = dir / "prefs.db";
    constexpr int kWrites = 150;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        // The parent has no store open while it forks, since an SQLite connection must not be
        // carried into a child process. It opens its own after both children have ended.
        children.push_back(test::fork_child([&, c] {
            PreferenceStore store(file); // both open the fresh file at the same moment
            for (int i = 0; i < kWrites; ++i) {
                store.set("p" + std::to_string(c) + "_" + std::to_string(i), i);
                // Both processes write this key, so they compete for one row as well as for the
                // file.
                store.set("shared", c * 1000 + i);
                // Throws instead of using EXPECT, because a failed expectation in the child would
                // not reach the parent, which looks at the exit code alone.
                if (store.get("p" + std::to_string(c) + "_" + std::to_string(i)) != i) throw 1;
            }
        }));
    }
    for (pid_t pid : children)
        EXPECT_EQ(test::wait_exit_code(pid), 0);

    PreferenceStore store(file);
    EXPECT_FALSE(store.set_aside());
    // Two times 150 private keys and the shared one make 301.
    EXPECT_EQ(store.list().size(), 2u * kWrites + 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(store.get("p" + std::to_string(c) + "_" + std::to_string(i)), i);
    // Each process writes its shared value in rising order, so the last write is 149 or 1149,
    // depending on which one finished later. Any other number would be an older write that came
    // back.
    int shared = store.get("shared");
    EXPECT_TRUE(shared == kWrites - 1 || shared == 1000 + kWrites - 1) << shared;
}

} // namespace
