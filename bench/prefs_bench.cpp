// One durable preference write against the plainest equally durable way to keep a small value:
// write a fresh file, sync it, rename it over the old one and sync the folder. Goal: the
// preference write costs no more than that baseline. Run it on the disk the game saves to
// (BUSGAME_BENCH_DIR, the temporary folder by default): the figures are those of its syncs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/services/preferences.h"

namespace {

std::filesystem::path bench_dir(const char* name) {
    const char* base = std::getenv("BUSGAME_BENCH_DIR");
    auto dir = std::filesystem::path(base && *base ? base : std::filesystem::temp_directory_path().c_str()) /
               ("busgame-bench-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void sync_fd(int fd) {
    if (::fsync(fd) != 0) throw std::runtime_error("fsync failed");
}

void BM_PreferenceWrite(benchmark::State& state) {
    auto dir = bench_dir("prefs");
    engine::PreferenceStore store(dir / "prefs.db");
    std::int32_t v = 0;
    for (auto _ : state)
        store.set("Level3", ++v);
    std::filesystem::remove_all(dir.parent_path());
}
BENCHMARK(BM_PreferenceWrite)->Unit(benchmark::kMicrosecond);

// The baseline: what it takes for a small file's new content to survive a kill and a power cut.
void BM_WriteSyncRenameBaseline(benchmark::State& state) {
    auto dir = bench_dir("file");
    auto file = dir / "value";
    auto temp = dir / "value.tmp";
    std::int32_t v = 0;
    for (auto _ : state) {
        std::string text = "Level3=" + std::to_string(++v) + "\n";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("write failed");
        sync_fd(fd);
        ::close(fd);
        std::filesystem::rename(temp, file);
        int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        sync_fd(d);
        ::close(d);
    }
    std::filesystem::remove_all(dir.parent_path());
}
BENCHMARK(BM_WriteSyncRenameBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
