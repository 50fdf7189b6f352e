#pragma once
// Recordings of runs: what a run needs to be played again exactly (its options, the saved keys
// and statics it started from, each frame's time and the input and UI events that came from
// outside the game), and the trace's digest to check the replay by. The format is JSON lines;
// docs/replays.md describes it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/value.h"
#include "platform/core/world.h"

namespace engine {

class Component;

inline constexpr int kRecordingVersion = 1;
// What a reader takes on trust: a file of hours of play, a line at least every 10 minutes of
// frames at 60 per second, frame times of at most a second (the slowest headless rate).
inline constexpr std::size_t kMaxRecordingBytes = 256u << 20;
inline constexpr std::uint64_t kMaxFrameGap = 36000;
inline constexpr std::int64_t kMaxFrameTime = 1000000000;

// What a recorded run starts from.
struct RecordingStart {
    // How the run was made: "command" (autoplay, play, drive), "fps", "ads", "device_memory_mb",
    // "levels", "seed", ... A replay reads fps, ads and device_memory_mb; the rest is for people.
    Value options = Value::object();
    std::vector<std::pair<std::string, std::int32_t>> saves;
    Value statics = Value::object(); // "Type.field": value, every settable static
    // How the trace was kept: the held events decide whether a repeating fault is a new event,
    // so the replay keeps them the same way.
    std::size_t trace_keep = 0;
    bool trace_cleared_each_frame = false;
};

// The world's options as a recording notes them, its saved keys and every settable static.
RecordingStart capture_start(World& world, Value options = Value::object());

// One 32-bit hash per trace event, and the run's 64-bit digest over every event.
class TraceDigest {
public:
    explicit TraceDigest(const Trace& trace) : next_(trace.next()) {}
    // The hashes of the events recorded since the last call (or since construction).
    std::vector<std::uint32_t> take(const Trace& trace);
    // Leaves out the events recorded since the last call: what happened between frames (a
    // window's log lines as it opens) is not part of the game's run.
    void skip(const Trace& trace) { next_ = trace.next(); }
    std::uint64_t digest() const { return digest_; }
    std::uint64_t events() const { return events_; }

private:
    std::uint64_t next_;
    std::uint64_t digest_ = 14695981039346656037ull;
    std::uint64_t events_ = 0;
};

std::uint32_t event_hash(const TraceEvent& event);
std::string hex(std::uint64_t v, int digits = 16);

// Writes a recording while the world runs. It turns the trace on if it was off (a window run).
class Recorder : public FrameRecorder {
public:
    // Writes the header at once and attaches to the world; throws std::runtime_error when the
    // file cannot be written (nothing is attached then).
    Recorder(World& world, const std::filesystem::path& file, RecordingStart start);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Writes the end line with the digest and the check line, and detaches. Runs at destruction
    // if not called; a run that is killed leaves a file a replay calls truncated.
    void finish();
    std::uint64_t digest() const { return digest_.digest(); }
    std::uint64_t frames() const { return frames_; }

    void begin_frame(Nanos frame_time) override;
    void event(Step step, const Value& event) override;
    void end_frame() override;

private:
    void write(const std::string& line);

    World& world_;
    std::ofstream out_;
    std::filesystem::path file_;
    TraceDigest digest_;
    std::uint64_t check_ = 14695981039346656037ull;
    std::uint64_t frames_ = 0, last_line_ = 0;
    Nanos last_dt_ = -1;
    Nanos dt_ = 0;
    std::vector<std::pair<Step, Value>> between_, events_;
    bool in_frame_ = false, finished_ = false;
};

// A recording as read back.
struct Recording {
    struct Frame {
        std::uint64_t number = 0; // 1 for the first recorded frame
        Nanos dt = 0;
        std::vector<std::pair<FrameRecorder::Step, Value>> events;
        std::vector<std::uint32_t> trace;
        std::size_t line = 0;
    };
    std::string source; // the file it was read from, for messages
    RecordingStart start;
    std::vector<Frame> lines; // the frames that have a line, in order
    std::uint64_t frame_count = 0;
    std::uint64_t digest = 0, events = 0;
};

// Why a recording was refused: one line for the person who gave it.
struct RecordingError : std::runtime_error {
    enum class Kind { Unreadable, Truncated, Version, Edited, Malformed };
    RecordingError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
    Kind kind;
};

// Reads and checks a whole recording; throws RecordingError.
Recording read_recording(const std::filesystem::path& file);
// The same for a recording's bytes, `name` saying where they came from.
Recording parse_recording(std::string_view text, const std::string& name);
// The check a recording's last line holds, over the bytes before it (for tools and tests that
// edit a recording on purpose).
std::uint64_t recording_check(const std::string& text);

// Plays a recording into a fresh world made from its options (see replay_world_options):
// before_frame() applies what happened between frames and sets the frame time, the world's
// frame applies the frame's input and UI events, and after_frame() compares the frame's trace.
class Replayer {
public:
    Replayer(World& world, const Recording& recording);
    ~Replayer();
    bool done() const { return at_ >= rec_.frame_count; }
    void before_frame();
    // False at the first frame whose trace differs from the recording; difference() says how.
    bool after_frame();
    const std::string& difference() const { return difference_; }
    std::uint64_t digest() const { return digest_.digest(); }
    std::uint64_t events() const { return digest_.events(); }
    std::uint64_t frame() const { return at_; }

    // Applies one recorded event; returns what went wrong ("" when it went through).
    static std::string apply(World& world, const Value& event);

private:
    World& world_;
    const Recording& rec_;
    TraceDigest digest_;
    std::uint64_t at_ = 0;     // frames played
    std::size_t line_ = 0;     // the next line to use
    Recording::Frame current_; // the frame being played
    std::string difference_;
    std::vector<std::string> failures_;
};

// The options a replay's world runs with: the recording's frame rate, ads and device memory,
// its trace keeping, and `data_dir` holding its starting saves (written there by this call).
WorldOptions replay_world_options(const Recording& recording, const std::filesystem::path& data_dir);
// Sets the statics a recording started from (before its first frame). Throws RecordingError,
// changing none of them, when one cannot take its recorded value.
void restore_statics(const Recording& recording);

// Changes fields of a component from outside the game (autoplay pointing the autopilot) as a
// recorded event, the way a scene file sets them; "enabled" sets the component's flag.
void set_from_outside(World& world, Component& component, const Value& fields);
// Sets a static of a type from outside the game (the driver choosing the level) as a recorded
// event. Throws std::runtime_error when the type has no such settable static.
void set_static_from_outside(World& world, const std::string& type, const std::string& field,
                             const Value& value);

} // namespace engine
