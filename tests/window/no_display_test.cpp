#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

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

} // namespace
