#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

std::string run(const std::string& command, int& status) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    if (!p) return out;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), int(buf.size()), p))
        out += buf.data();
    status = pclose(p);
    return out;
}

// The window's libraries come with the window module: a headless command loads none of them.
TEST(NoDisplay, HeadlessCommandsLoadNoWindowLibrary) {
#if !BUSGAME_WINDOW_MODULE_BUILT
    GTEST_SKIP() << "the window is linked into the executable";
#endif
    int status = 0;
    std::string libs = run(std::string("LD_DEBUG=libs '") + BUSGAME_EXE +
                               "' --data-dir \"$(mktemp -d)\" autoplay --levels 1 2>&1 >/dev/null",
                           status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << libs;
    ASSERT_NE(libs.find("libsqlite3"), std::string::npos) << "LD_DEBUG shows what is loaded: " << libs;
    for (const char* lib : {"libSDL2", "libGL", "libEGL", "busgame_window"})
        EXPECT_EQ(libs.find(lib), std::string::npos) << lib;
}

// Without a display the game says in one line what it tried and what failed, and exits non-zero.
TEST(NoDisplay, OneLineAndAFailingExit) {
#if !BUSGAME_WINDOW_BUILT
    GTEST_SKIP() << "built without the window";
#endif
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '") +
                          BUSGAME_EXE + "' --data-dir \"$(mktemp -d)\" play 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), int(buf.size()), p))
        out += buf.data();
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("no display"), std::string::npos) << out;
    EXPECT_NE(out.find("DISPLAY=(unset)"), std::string::npos) << "says what it tried: " << out;
}

// Without a display and without SDL_VIDEODRIVER, SDL would fall back to a driver that shows
// nothing and the game would run unseen for ever: it says so in one line instead. The timeout
// only turns such a hang into a failure.
TEST(NoDisplay, NoInvisibleFallback) {
#if !BUSGAME_WINDOW_BUILT
    GTEST_SKIP() << "built without the window";
#endif
    const char* environments[] = {
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
        // A display that is named but not there.
        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:1999 XDG_RUNTIME_DIR=\"$(mktemp -d)\"",
    };
    for (const char* env : environments) {
        std::string command =
            // SDL's own probing of the session bus leaves what a leak check would report at exit.
            std::string(env) + " ASAN_OPTIONS=detect_leaks=0 timeout 60 '" + BUSGAME_EXE +
            "' --data-dir \"$(mktemp -d)\" play 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        std::array<char, 512> buf{};
        while (fgets(buf.data(), int(buf.size()), p))
            out += buf.data();
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status)) << env;
        EXPECT_EQ(WEXITSTATUS(status), 1) << env << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << env << ": " << out;
        EXPECT_NE(out.find("no display"), std::string::npos) << env << ": " << out;
    }
}

} // namespace
