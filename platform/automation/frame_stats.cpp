/*
 * Boils a run's frame times down to a few figures, formats them as a line of text, and reads the
 * process's peak memory from Linux's /proc.
 */
#include "platform/automation/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

namespace engine {

FrameStats frame_stats(std::vector<double> ms) {
    FrameStats s;
    s.frames = static_cast<int>(ms.size());
    // Must come before rank, whose clamp needs at least one frame.
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double p) {
        // Ranks count from 1: of 10 frames, 0.95 gives ceil(9.5) = 10, the slowest one.
        auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
        return ms[std::clamp<std::size_t>(k, 1, ms.size()) - 1];
    };
    s.median_ms = rank(0.5);
    s.p95_ms = rank(0.95);
    double total = std::accumulate(ms.begin(), ms.end(), 0.0);
    s.fps = total > 0 ? 1000.0 * static_cast<double>(ms.size()) / total : 0;
    return s;
}

std::string format_frame_stats(const FrameStats& s) {
    char line[160];
    std::snprintf(line, sizeof line, "frames %d  median %.2f ms  p95 %.2f ms  fps %.1f", s.frames,
                  s.median_ms, s.p95_ms, s.fps);
    return line;
}

double peak_resident_mb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        // The kernel gives this peak in kB.
        if (key == "VmHWM:") {
            double kb = 0;
            in >> kb;
            return kb / 1024.0;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

} // namespace engine
