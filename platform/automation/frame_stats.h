#pragma once
// Frame-time figures of a run: median, 95th percentile and the frame rate over the frames kept.
#include <string>
#include <vector>

namespace engine {

struct FrameStats {
    int frames = 0;
    double median_ms = 0, p95_ms = 0, fps = 0;
};

// Nearest-rank percentiles of the frame times (milliseconds); fps over their sum.
FrameStats frame_stats(std::vector<double> frame_ms);
std::string format_frame_stats(const FrameStats& s);

// The process's peak resident memory in MB (0 where the system does not say).
double peak_resident_mb();

} // namespace engine
