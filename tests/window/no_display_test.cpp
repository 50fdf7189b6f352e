#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/harness.h"

namespace {

using test::run_shell;

// The window's libraries come with the window module: a headless command loads none of them.
TEST(NoDisplay, HeadlessCommandsLoadNoWindowLibrary) {
#if !BUSGAME_WINDOW_MODULE_BUILT
    GTEST_SKIP() << "the window is linked into the executable";
#endif
    auto [code, libs] = run_shell(std::string("LD_DEBUG=libs '") + BUSGAME_EXE +
                                  "' --data-dir \"$(mktemp -d)\" autoplay --levels 1 2>&1 >/dev/null");
    ASSERT_EQ(code, 0) << libs;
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
    auto [code, out] = run_shell(command);
    EXPECT_GT(code, 0) << "a failing exit, not a signal: " << out;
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
        auto [code, out] = run_shell(command);
        EXPECT_EQ(code, 1) << env << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << env << ": " << out;
        EXPECT_NE(out.find("no display"), std::string::npos) << env << ": " << out;
    }
}

} // namespace
