#pragma once
// An audio device that writes down every call it gets, and refuses the clips it is told to.
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/components/audio.h"

namespace audio_test {

struct DeviceCalls {
    std::vector<std::string> calls;
    std::set<std::string> refused; // clips whose load fails
    double master = -1;
};

class RecordingDevice : public engine::AudioDevice {
public:
    explicit RecordingDevice(std::shared_ptr<DeviceCalls> calls) : c_(std::move(calls)) {}
    bool load(const std::string& clip, const std::filesystem::path& file, std::string& error) override {
        note("load " + clip + " " + file.filename().string());
        if (!c_->refused.count(clip)) return true;
        error = "refused";
        return false;
    }
    void play_one_shot(const std::string& clip, double volume) override { note("play " + clip, volume); }
    void start_loop(LoopId loop, const std::string& clip, double volume) override {
        note("start " + std::to_string(loop) + " " + clip, volume);
    }
    void set_loop_volume(LoopId loop, double volume) override {
        note("volume " + std::to_string(loop), volume);
    }
    void stop_loop(LoopId loop) override { note("stop " + std::to_string(loop)); }
    void set_master_volume(double volume) override {
        c_->master = volume;
        note("master", volume);
    }

private:
    void note(std::string what, double v = -1) {
        if (v >= 0) {
            std::ostringstream s;
            s << what << " @" << v;
            what = s.str();
        }
        c_->calls.push_back(std::move(what));
    }
    std::shared_ptr<DeviceCalls> c_;
};

} // namespace audio_test
