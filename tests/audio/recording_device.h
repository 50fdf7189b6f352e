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
    // Volumes as "@v"; a pan or pitch other than the default after it, as " pan p" and " pitch r".
    void play_one_shot(const std::string& clip, const engine::SoundParams& p) override {
        note("play " + clip, p);
    }
    void start_loop(LoopId loop, const std::string& clip, const engine::SoundParams& p,
                    bool repeat) override {
        note("start " + std::to_string(loop) + " " + clip + (repeat ? "" : " once"), p);
    }
    void set_loop(LoopId loop, const engine::SoundParams& p) override {
        note("volume " + std::to_string(loop), p);
    }
    void stop_loop(LoopId loop) override { note("stop " + std::to_string(loop)); }
    void set_master_volume(double volume) override {
        c_->master = volume;
        note("master", volume);
    }

private:
    void note(std::string what, const engine::SoundParams& p) {
        std::ostringstream s;
        s << what << " @" << p.volume;
        if (p.pan != 0) s << " pan " << p.pan;
        if (p.pitch != 1) s << " pitch " << p.pitch;
        c_->calls.push_back(s.str());
    }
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
