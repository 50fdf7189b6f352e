// A store whose folder takes no writes, or whose disk is full: the saves are still there to be
// read (the write-ahead log's shared index cannot be made beside them), every write says why it
// cannot be kept, and the file is left exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/services/preferences.h"
#include "support.h"

namespace {

using engine::PreferenceStore;

// A folder that takes no writes. As root permissions do not hold, so the reader runs as nobody.
void read_only_folder(const std::filesystem::path& dir) {
    chmod(dir.parent_path().c_str(), 0755);
    chmod(dir.c_str(), 0555);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(10);
}

// A full disk, as far as this process can tell: no file may grow.
void full_disk(const std::filesystem::path&) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) std::_Exit(10);
}

TEST(UnwritableStore, TheSavesCanStillBeReadAndWritesSayWhy) {
    const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
        {"a read-only folder", read_only_folder},
        {"a full disk", full_disk},
    };
    for (auto& [what, restrict] : cases) {
        SCOPED_TRACE(what);
        test::TempDir tmp;
        auto dir = tmp / "data";
        auto file = dir / "prefs.db";
        {
            PreferenceStore store(file);
            store.set("Level0", 1);
            store.set("TotalCash", 250);
        }
        const std::string before = test::read_file(file);
        // In a child, so that the restriction ends with it.
        EXPECT_EXIT(
            {
                restrict(dir);
                try {
                    PreferenceStore store(file);
                    auto keys = store.list();
                    if (keys.size() != 2 || store.get("Level0") != 1 || store.get("TotalCash") != 250)
                        std::_Exit(3);
                    if (store.read_only().empty()) std::_Exit(4);
                    try {
                        store.set("Level1", 1);
                        std::_Exit(5);
                    } catch (const std::runtime_error& e) {
                        if (std::string(e.what()).find("can only be read") == std::string::npos)
                            std::_Exit(6);
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    std::_Exit(7);
                }
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(test::read_file(file), before) << "the store is left as it was";
        PreferenceStore again(file);
        EXPECT_TRUE(again.read_only().empty());
        EXPECT_EQ(again.get("TotalCash"), 250);
    }
}

} // namespace
