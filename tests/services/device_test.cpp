/*
 * Covers the Device service and the free functions around it: building a query, reading the memory
 * size, judging web addresses and opening them. An address passes is_safe_web_address first; an
 * accepted one is traced and, unless the device is headless, handed to an opener. That opener is
 * either a callback set by the test or the real xdg-open process looked up on PATH. Results are
 * read from return values and from the shared trace, where log lines also arrive.
 */
#include "platform/services/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "support.h"

using engine::Device;

namespace {

// The separator is "?" for an address without a query and "&" for one that has it. Letters, digits
// and "-._~" stay as they are, and other bytes are escaped one by one, so the two UTF-8 bytes C3
// A9 become %C3%A9.
TEST(QueryParameter, AppendsAnEncodedValue) {
    const struct {
        const char *base, *value, *url;
    } cases[] = {
        {"https://s.example/details", "com.studio.bus", "https://s.example/details?id=com.studio.bus"},
        {"https://s.example/details?hl=en", "a_b-c~d", "https://s.example/details?hl=en&id=a_b-c~d"},
        {"https://s.example/d", "x/y?z=1#w", "https://s.example/d?id=x%2Fy%3Fz%3D1%23w"},
        {"https://s.example/d", "\xC3\xA9", "https://s.example/d?id=%C3%A9"},
    };
    for (auto& c : cases)
        EXPECT_EQ(engine::with_query_parameter(c.base, "id", c.value), c.url);
}

// Kilobytes are divided by 1024 and rounded down: 16318412 gives 15935, 2047 gives 1 and 1023
// gives 0. 4398046511104 kB would be 4294967296 MB, too large for an int, and is capped at
// INT_MAX. The label must match from the start of its line and the unit must be kB, otherwise
// there is no value.
TEST(MemTotal, ParsesKilobytesIntoWholeMegabytes) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"MemTotal:       16318412 kB\nMemFree:         1234 kB\n", 15935},
        {"MemFree:        5 kB\nMemTotal:\t2048 kB\n", 2},
        {"MemTotal:       2047 kB", 1},
        {"MemTotal:       1023 kB\n", 0},
        {"MemTotal: 4398046511104 kB\n", INT_MAX},
        {"MemFree:        5 kB\n", std::nullopt},
        {"MemTotal:       lots kB\n", std::nullopt},
        {"MemTotal:       12 MB\n", std::nullopt},
        {"SwapMemTotal:   2048 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& [text, mb] : cases)
        EXPECT_EQ(engine::mem_total_mb(text), mb) << text;
}

TEST(Device, MemoryComesFromTheMachineUnlessOverridden) {
    // Uses the kernel's own memory file as the reference, so this test needs Linux with /proc
    // mounted.
    auto machine = engine::mem_total_mb(test::read_file("/proc/meminfo"));
    ASSERT_TRUE(machine);
    EXPECT_GT(*machine, 0);
    EXPECT_EQ(Device(nullptr, nullptr, std::nullopt, true).system_memory_mb(), *machine);
    EXPECT_EQ(Device(nullptr, nullptr, 512, true).system_memory_mb(), 512);
}

TEST(Device, SettingsAndQuitAreTraced) {
    engine::Trace trace;
    Device device(&trace, nullptr, std::nullopt, true);
    EXPECT_FALSE(device.screen_never_sleeps());
    EXPECT_FALSE(device.quit_requested());
    device.set_screen_never_sleeps(true);
    device.set_target_frame_rate(60);
    // Records the wish to quit and returns; the test goes on and reads the flag.
    device.quit();
    EXPECT_TRUE(device.screen_never_sleeps());
    EXPECT_EQ(device.target_frame_rate(), 60);
    EXPECT_TRUE(device.quit_requested());
    // Three events for three changes: the getters called before and after leave none.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace.events()[0].kind, "device");
    EXPECT_EQ(engine::to_json(trace.events()[0].data), R"({"setting":"screen_never_sleeps","value":true})");
    EXPECT_EQ(engine::to_json(trace.events()[1].data), R"({"setting":"target_frame_rate","value":60})");
    EXPECT_EQ(trace.events()[2].kind, "quit");
}

TEST(SafeWebAddress, AcceptsOnlyHttpAndHttpsWithAHost) {
    // The scheme is matched without regard to case, and ports, bracketed IPv6 hosts, underscores
    // and a trailing dot are allowed. Shell characters in the path are accepted too, which holds
    // only because the address reaches the opener as a single argument and not through a shell.
    const std::vector<std::string> accepted = {
        "https://play.google.com/store/apps/details?id=com.example.bus",
        "http://example.com",
        "HTTPS://Example.COM/Privacy#top",
        "https://example.com:8443/a/b?x=1&y=%20z",
        "http://[2001:db8::1]:80/",
        "https://sub_domain.example.com./",
        "https://example.com/a;b$(touch)`id`'q'",
    };
    // Covers other schemes, a missing host, bad ports (99999 is above 65535), user names, empty
    // host labels, broken brackets, and spaces, control characters or raw non-ASCII bytes. A
    // leading space or dash is refused as well. The explicit length of 21 keeps the NUL byte after
    // the 20 characters of the address; without it the string would end there.
    const std::vector<std::string> refused = {
        "",
        "example.com",
        "ftp://example.com/file",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:dev@example.com",
        "https://",
        "https:///path",
        "https://:443/",
        "https://example.com:/",
        "https://example.com:99999/",
        "https://example.com:8a/",
        "https://user:pw@example.com/",
        "https://good.example\\@evil.example/",
        "https://exa mple.com/",
        "https://example.com/a b",
        "https://example.com/\n--new-window",
        "https://example.com/\t",
        std::string("https://example.com/\0x", 21),
        "https://example.com/\x7f",
        "https://b\xc3\xbcs.example/",
        "https://.example.com/",
        "https://example..com/",
        "https://[::1/",
        "https://[]/",
        "https://[::1]x/",
        " https://example.com",
        "-https://example.com",
    };
    for (auto& url : accepted)
        EXPECT_TRUE(engine::is_safe_web_address(url)) << url;
    for (auto& url : refused)
        EXPECT_FALSE(engine::is_safe_web_address(url)) << url;
}

// Replaces the opener by one that notes its arguments, so no process is started.
class OpenUrl : public testing::Test {
protected:
    engine::Trace trace;
    // Declared after trace because it takes its address, and log lines then show up as "log"
    // events there.
    engine::Log log{&trace, /*quiet=*/true};
    std::vector<std::vector<std::string>> opened;
    Device device(bool headless) {
        Device d(&trace, &log, std::nullopt, headless);
        // The callback captures the fixture and not the local Device, so it stays valid after the
        // device is returned.
        d.set_opener([this](const std::vector<std::string>& args) { opened.push_back(args); });
        return d;
    }
};

TEST_F(OpenUrl, AcceptedAddressGoesToTheOpenerAsOneArgument) {
    const std::string url = "https://example.com/privacy?lang=en&x=$(id)";
    EXPECT_TRUE(device(false).open_url(url));
    ASSERT_EQ(opened.size(), 1u);
    // The program and the address are separate entries; "&" and "$(id)" arrive as plain text.
    EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", url}));
    auto events = trace.of_kind("open_url");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data.find("url")->as_string(), url);
    EXPECT_TRUE(trace.of_kind("log").empty());
}

TEST_F(OpenUrl, RefusedAddressIsLoggedAndNotOpened) {
    EXPECT_FALSE(device(false).open_url("file:///etc/passwd"));
    EXPECT_TRUE(opened.empty());
    // A refusal leaves no open_url event, just one error line that names the address.
    EXPECT_TRUE(trace.of_kind("open_url").empty());
    auto logs = trace.of_kind("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].data.find("level")->as_string(), "error");
    EXPECT_NE(logs[0].data.find("line")->as_string().find("file:///etc/passwd"), std::string::npos);
}

TEST_F(OpenUrl, HeadlessOnlyTraces) {
    // Headless mode reports success although nothing is opened: the trace event is the whole
    // effect.
    EXPECT_TRUE(device(true).open_url("https://example.com/"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(trace.of_kind("open_url").size(), 1u);
}

// The real opener path: a stand-in xdg-open on PATH records the arguments it was given.
class DesktopOpener : public testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", dir.path().c_str(), 1); // nothing but what the test installs
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

    // The script writes the number of its arguments and then each argument on a line of its own.
    // It fills a ".part" file and renames it at the end, so once the record exists it is complete
    // and the polling test cannot read half of it.
    void install_fake_opener(const std::filesystem::path& record) {
        auto script = dir / "xdg-open";
        test::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() +
                                     ".part' && mv '" + record.string() + ".part' '" + record.string() +
                                     "'\n");
        chmod(script.c_str(), 0755);
        setenv("PATH", (dir.path().string() + ":" + saved_path_).c_str(), 1); // the script needs mv
    }

    test::TempDir dir;
    std::string saved_path_;
};

TEST_F(DesktopOpener, RunsXdgOpenWithTheAddressVerbatim) {
    auto record = dir / "opened.txt";
    install_fake_opener(record);
    engine::Trace trace;
    engine::Log log(&trace, true);
    const std::string url = "https://example.com/a;b$(touch${IFS}pwned)`id`?q='1'&r=\"2\"";
    // Not headless and no opener set: the real spawn.
    EXPECT_TRUE(Device(&trace, &log, std::nullopt, false).open_url(url));
    // It is not waited for; give the stand-in a generous while to finish.
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count: the address arrived whole and unexpanded. The wait
    // above ends after at most 1000 rounds of 10 ms, about ten seconds.
    EXPECT_EQ(test::read_file(record), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_TRUE(trace.of_kind("log").empty());
}

TEST_F(DesktopOpener, MissingOpenerIsLoggedAndReportedAsNotOpened) {
    engine::Trace trace;
    engine::Log log(&trace, true);
    EXPECT_FALSE(Device(&trace, &log, std::nullopt, false).open_url("https://example.com/"));
    auto logs = trace.of_kind("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].data.find("line")->as_string().find("xdg-open"), std::string::npos);
}

} // namespace
