/*
 * Records a run as JSON lines and plays it back, comparing traces frame by frame. The recorder
 * writes a header with the starting state, a line for a frame that has something to say, then an
 * end line with the run's digest and a check over the bytes before it. Reading validates the file
 * into a Recording, from which come the replay's world options, statics and Replayer. A caller
 * then runs before_frame(), the world's frame and after_frame(), in that order. Both sides use
 * TraceDigest and must skip and hash the same events, or a faithful replay would be reported as
 * different.
 */
#include "platform/automation/recording.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/automation/run_watch.h"
#include "platform/core/file.h"
#include "platform/core/json_bridge.h"
#include "platform/core/schema.h"
#include "platform/input/input.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"
#include "platform/ui/ui.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull, kFnvPrime = 1099511628211ull;

// FNV-1a: xor the byte in, then multiply, wrapping at 64 bits. The state is passed in and
// returned, so hashing a text in pieces gives the same result as hashing it whole.
// Recorder::write() and the check in parse_recording() rely on that.
std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        // The loop variable is unsigned so that a byte above 127 is not sign-extended into the
        // upper bits of the hash.
        h ^= c;
        h *= kFnvPrime;
    }
    return h;
}

// The names go into the file as an event's "at" and step_of() reads them back, so a step added to
// one function must be added to the other.
const char* step_name(FrameRecorder::Step s) {
    switch (s) {
    case FrameRecorder::Step::Between:
        return "between";
    case FrameRecorder::Step::Input:
        return "input";
    case FrameRecorder::Step::Ui:
        return "ui";
    }
    return "between";
}

std::optional<FrameRecorder::Step> step_of(const std::string& s) {
    if (s == "between") return FrameRecorder::Step::Between;
    if (s == "input") return FrameRecorder::Step::Input;
    if (s == "ui") return FrameRecorder::Step::Ui;
    return std::nullopt;
}

// The kinds of event a recording holds, each with the key that names it.
constexpr const char* kEventKinds[] = {"axis",  "clear_axes", "key",  "touches",   "mobile", "pointer",
                                       "press", "slider",     "load", "load_file", "set",    "static"};

// Looks at the presence of a key, not at its value's type: {"axis": 1} has a kind here and is
// refused later by Replayer::apply(). A kind missing from the list makes parse_recording() refuse
// the whole recording.
const char* kind_of(const Json& e) {
    for (const char* k : kEventKinds)
        if (e.contains(k)) return k;
    return nullptr;
}

// Capturing and restoring both go through this walk, so they agree on which statics count and on
// the "Type.field" names. A static without a setter is left out, since a replay could not put its
// value back.
template <class F>
void each_static(F&& f) {
    for (const TypeInfo* t : TypeRegistry::global().all())
        for (const FieldInfo& field : t->fields)
            if (field.is_static && field.set_static) f(t->name + "." + field.name, field);
}

} // namespace

// `digits` is a least width padded with zeros, not a limit: 0x1a with 8 digits gives "0000001a",
// while a wider value keeps its digits. The 16 digits of a 64-bit value and the closing null fit
// the buffer.
std::string hex(std::uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*" PRIx64, digits, v);
    return buf;
}

// Hashes the event's JSON text, so a change to how an event is written as JSON changes its hash
// and makes older recordings differ on replay.
std::uint32_t event_hash(const TraceEvent& event) {
    std::uint64_t h = fnv(kFnvBasis, to_json(event.to_value()));
    // Xors the upper half onto the lower, so the 32 bits kept depend on the whole 64-bit hash.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Walks from the first event not yet taken up to the trace's next number and leaves next_ there,
// so an event is counted once. The run's digest is built from the 32-bit hashes, not from the
// events' text.
std::vector<std::uint32_t> TraceDigest::take(const Trace& trace) {
    std::vector<std::uint32_t> out;
    for (; next_ < trace.next(); ++next_) {
        // An event a ring already dropped counts as a gap of its own, the same on replay.
        const TraceEvent* e = trace.at(next_);
        std::uint32_t h = e ? event_hash(*e) : 0;
        out.push_back(h);
        // Low byte first by shifting, so the digest does not depend on the machine's byte order:
        // 0x11223344 is folded in as 44, 33, 22, 11.
        char bytes[4] = {char(h), char(h >> 8), char(h >> 16), char(h >> 24)};
        digest_ = fnv(digest_, std::string_view(bytes, 4));
        ++events_;
    }
    return out;
}

// Reads the world as it stands at the call, so it has to run before the first recorded frame;
// saves or statics changed earlier in the run would otherwise be missing from the replay's start.
RecordingStart capture_start(World& world, Value options) {
    RecordingStart s;
    const WorldOptions& o = world.options();
    options.set("fps", o.fps);
    options.set("ads", o.ads);
    // What the device said, overridden or not: the game hides things on small devices, and the
    // replay may run on another machine.
    options.set("device_memory_mb",
                o.device_memory_mb ? *o.device_memory_mb : world.device().system_memory_mb());
    s.options = std::move(options);
    s.saves = world.prefs().list();
    Component none; // statics read no component
    each_static([&](const std::string& name, const FieldInfo& f) { s.statics.set(name, f.get(none)); });
    s.trace_keep = world.trace().options().keep;
    return s;
}

Recorder::Recorder(World& world, const std::filesystem::path& file, RecordingStart start)
    : world_(world), out_(file, std::ios::binary | std::ios::trunc), file_(file), digest_(world.trace()) {
    if (!out_) throw std::runtime_error("cannot write the recording to \"" + file.string() + "\"");
    if (!world.trace().on()) {
        // A window run keeps no trace; the digest needs one, and a ring keeps it flat.
        TraceOptions t = world.trace().options();
        // The trace is turned on before the header is written, because the header states the ring
        // size in force. A keep of 0 becomes 4096, another value stays, and start.trace_keep is
        // brought in line since it may have been captured while the trace was off.
        t.record = true;
        if (t.keep == 0) t.keep = 4096;
        world.trace().configure(t);
        start.trace_keep = t.keep;
    }
    Json h = Json::object();
    h["busgame_recording"] = kRecordingVersion;
    h["options"] = to_nlohmann(start.options);
    Json saves = Json::object();
    for (auto& [k, v] : start.saves)
        saves[k] = v;
    h["saves"] = saves;
    h["statics"] = to_nlohmann(start.statics);
    h["trace"] = {{"keep", start.trace_keep}, {"cleared_each_frame", start.trace_cleared_each_frame}};
    write(h.dump());
    // Attaching comes last: if anything above throws, the destructor does not run, and the world
    // must not be left with a pointer to a recorder that was never finished.
    world.set_recorder(this);
}

Recorder::~Recorder() {
    try {
        finish();
    } catch (...) {
        // A destructor must not throw; the file is then truncated and a replay says so.
    }
}

// Folds the same bytes into check_ that go to the file, newline included. The file is opened in
// binary mode so that no newline is translated and the reader hashes the same bytes.
void Recorder::write(const std::string& line) {
    out_ << line << '\n';
    check_ = fnv(check_, line);
    check_ = fnv(check_, "\n");
}

void Recorder::begin_frame(Nanos frame_time) {
    // Moves the digest past what was traced since the last frame ended, including what the
    // between-frames events caused. Replayer::before_frame() does the same after it has applied
    // those events.
    digest_.skip(world_.trace());
    dt_ = frame_time;
    in_frame_ = true;
}

// Sorted by when the call comes, not by `step`: outside begin_frame() and end_frame() an event
// waits in between_ and is written with the frame that follows.
void Recorder::event(Step step, const Value& e) {
    (in_frame_ ? events_ : between_).emplace_back(step, e);
}

// Numbers the frame, starting at 1, and writes a line if there is an event, a trace hash, a
// changed frame time or too long a silence. last_dt_ starts at -1, so the first frame with a real
// frame time gets a line and the reader learns its time. After a line at frame 100, quiet frames
// 101 to 36099 have none and frame 36100 gets one, which is just the gap that parse_recording()
// still accepts.
void Recorder::end_frame() {
    in_frame_ = false;
    ++frames_;
    auto hashes = digest_.take(world_.trace());
    bool events = !between_.empty() || !events_.empty();
    if (events || !hashes.empty() || dt_ != last_dt_ || frames_ - last_line_ >= kMaxFrameGap) {
        // Frames with nothing to say (same frame time, no event, no trace) have no line, up to a
        // bound: a reader takes no more frames on trust than the file has lines for.
        Json f = Json::object();
        f["f"] = frames_;
        // Left out when unchanged, because the reader carries the last value forward. That holds
        // as a changed frame time forces a line by itself, so no change can go unwritten.
        if (dt_ != last_dt_) f["dt"] = dt_;
        if (events) {
            Json list = Json::array();
            // Between-frames events come first, in the order in which they happened and in which
            // the replay applies them.
            for (auto* part : {&between_, &events_})
                for (auto& [step, v] : *part) {
                    Json e = to_nlohmann(v);
                    // The step travels inside the event's own object; the parser takes "at" out
                    // again, so an event value must not use that key for itself.
                    e["at"] = step_name(step);
                    list.push_back(std::move(e));
                }
            f["e"] = std::move(list);
        }
        if (!hashes.empty()) {
            Json t = Json::array();
            for (auto h : hashes)
                t.push_back(hex(h, 8));
            f["t"] = std::move(t);
        }
        write(f.dump());
        last_dt_ = dt_;
        last_line_ = frames_;
    }
    // Cleared whether or not a line was written; if left, these events would be written again with
    // the next frame.
    between_.clear();
    events_.clear();
}

void Recorder::finish() {
    if (finished_) return;
    // Set before anything is written, so that if this call throws, the destructor does not write a
    // second end line.
    finished_ = true;
    // Another recorder may have been attached since, and that one must stay.
    if (world_.recorder() == this) world_.set_recorder(nullptr);
    // What happened after the last frame (the run ended) is not part of it.
    Json end = {
        {"end", {{"frames", frames_}, {"events", digest_.events()}, {"digest", hex(digest_.digest())}}}};
    write(end.dump());
    // Goes to the file directly and not through write(): the check covers the lines before it and
    // cannot cover itself.
    out_ << Json{{"check", hex(check_)}}.dump() << '\n';
    out_.flush();
    if (!out_)
        throw std::runtime_error("cannot write the recording to \"" + file_.string() + "\" (" +
                                 std::strerror(errno) + ")");
}

// Takes the text from the header up to and including the newline of the end line, without the
// check line. The result is what Recorder::write() has built up line by line.
std::uint64_t recording_check(const std::string& text) {
    return fnv(kFnvBasis, text);
}

Recording read_recording(const std::filesystem::path& file) {
    std::string text;
    try {
        text = read_file(file, kMaxRecordingBytes);
    } catch (const FileError& e) {
        throw RecordingError(RecordingError::Kind::Unreadable, e.what());
    }
    return parse_recording(text, file.string());
}

// Checks in a fixed order: the header and its version, the final newline, the check line, the
// header's values, then the frame lines. The order decides which error is given: a recording of
// another version is named as such even if it is also cut short.
Recording parse_recording(std::string_view text, const std::string& name) {
    using Kind = RecordingError::Kind;
    auto truncated = [&](const std::string& why) {
        return RecordingError(Kind::Truncated, name + ": truncated: " + why);
    };
    if (text.empty()) throw truncated("the file is empty");

    // Lines, each with its place.
    std::vector<std::string_view> lines;
    // The views point into `text`, so nothing is copied. "a\nb\n" gives two entries with no empty
    // one for the final newline, and text left after the last newline still becomes an entry.
    for (std::size_t at = 0; at < text.size();) {
        auto nl = text.find('\n', at);
        if (nl == std::string::npos) {
            lines.emplace_back(text.data() + at, text.size() - at);
            break;
        }
        lines.emplace_back(text.data() + at, nl - at);
        at = nl + 1;
    }
    auto parse = [&](std::size_t i) -> Json {
        try {
            return parse_nlohmann(lines[i]);
        } catch (const std::exception& e) {
            // A bad last line without a newline means that writing stopped there; bad JSON
            // anywhere else cannot come from a cut, so it is called an edit.
            if (i + 1 == lines.size() && text.back() != '\n')
                throw truncated("line " + std::to_string(i + 1) + " stops in the middle");
            throw RecordingError(Kind::Edited, name + ": line " + std::to_string(i + 1) + " is not JSON (" +
                                                   e.what() + "): the file was edited");
        }
    };

    // The header first: another version is refused before anything else is read.
    Json h = parse(0);
    if (!h.is_object() || !h.contains("busgame_recording"))
        throw RecordingError(Kind::Malformed, name + ": not a busgame recording (no header line)");
    const Json& version = h["busgame_recording"];
    if (!version.is_number_integer() || version.get<std::int64_t>() != kRecordingVersion)
        throw RecordingError(Kind::Version, name + ": a recording of version " + version.dump() +
                                                "; this busgame reads version " +
                                                std::to_string(kRecordingVersion));

    // The last line holds the check over every byte before it.
    if (text.back() != '\n') throw truncated("the last line stops in the middle");
    std::size_t last = lines.size() - 1;
    // Steps back over one blank line at the end, so an extra newline after the check line does no
    // harm.
    if (lines[last].empty()) --last; // the text ends with a newline
    // With the header alone there is no line left to be the check, so a null stands in and the
    // recording is reported as truncated.
    Json check = last > 0 ? parse(last) : Json();
    if (!check.is_object() || !check.contains("check") || !check["check"].is_string())
        throw truncated("it ends at line " + std::to_string(last + 1) + " without its end and check lines");
    // The view's distance from the start of the text is the check line's offset. The bytes before
    // it, up to the end line's newline, are what the recorder hashed.
    std::size_t body = static_cast<std::size_t>(lines[last].data() - text.data());
    if (check["check"].get<std::string>() != hex(fnv(kFnvBasis, text.substr(0, body))))
        throw RecordingError(Kind::Edited,
                             name + ": its check does not match its content: the file was edited");

    auto malformed = [&](std::size_t i, const std::string& why) {
        return RecordingError(Kind::Malformed, name + ": line " + std::to_string(i + 1) + ": " + why);
    };
    Recording r;
    r.source = name;
    try {
        // Everything a replay takes from the header is checked here, before it makes or writes
        // anything: a value out of its range is a refusal, never a wrapped number.
        Json options = h.value("options", Json::object());
        if (!options.is_object()) throw std::runtime_error("\"options\" is an object");
        r.start.options = from_nlohmann(options);
        if (const Value* watch = r.start.options.find("watch")) RunWatch::check(*watch);
        // The upper bound matters because replay_world_options() casts this value to int.
        if (const Value* mem = r.start.options.find("device_memory_mb");
            mem && !(mem->is_int() && mem->as_int() >= 0 && mem->as_int() <= INT32_MAX))
            throw std::runtime_error("\"device_memory_mb\" is a whole number of MB within 32 bits");
        const Json saves = h.value("saves", Json::object());
        if (!saves.is_object()) throw std::runtime_error("\"saves\" is an object of keys");
        for (auto& [k, v] : saves.items()) {
            // Large unsigned values are compared as unsigned first: 18446744073709551615 read as a
            // signed 64-bit number would turn into -1 and pass for a valid save.
            if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT32_MAX) ||
                (!v.is_number_unsigned() &&
                 (v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX)))
                throw std::runtime_error("saved key \"" + k + "\" holds " + v.dump() +
                                         ", not a 32-bit integer");
            r.start.saves.emplace_back(k, static_cast<std::int32_t>(v.get<std::int64_t>()));
        }
        Json statics = h.value("statics", Json::object());
        if (!statics.is_object()) throw std::runtime_error("\"statics\" is an object");
        r.start.statics = from_nlohmann(statics);
        Json t = h.value("trace", Json::object());
        if (!t.is_object()) throw std::runtime_error("\"trace\" is an object");
        Json keep = t.value("keep", Json(0));
        if (!keep.is_number_unsigned()) throw std::runtime_error("\"keep\" is a number of events from 0");
        r.start.trace_keep = keep.get<std::size_t>();
        Json cleared = t.value("cleared_each_frame", Json(false));
        if (!cleared.is_boolean()) throw std::runtime_error("\"cleared_each_frame\" is true or false");
        r.start.trace_cleared_each_frame = cleared.get<bool>();
    } catch (const std::exception& e) {
        throw malformed(0, std::string("the header: ") + e.what());
    }
    // Bounds how far frame numbers may jump, so a short file cannot make a replay run for a huge
    // number of frames. The subtraction is unsigned: callers must first have made sure that `to`
    // is not below `from`.
    auto check_gap = [&](std::uint64_t from, std::uint64_t to, std::size_t line) {
        if (to - from > kMaxFrameGap)
            throw malformed(line, std::to_string(to - from) +
                                      " frames without a line (a recording has one at least every " +
                                      std::to_string(kMaxFrameGap) + ")");
    };

    // Carried from line to line: a frame line without "dt" has the time of the line before it.
    Nanos dt = 0;
    std::uint64_t last_frame = 0;
    bool ended = false;
    // Hexadecimal text of at most `digits` digits, as the recorder writes digests and hashes.
    auto hex_number = [&](const Json& v, std::size_t digits, std::size_t line) -> std::uint64_t {
        std::string t = v.is_string() ? v.get<std::string>() : "";
        // The digits are checked before std::stoull, which would otherwise accept signs, spaces or
        // "0x". At most 16 digits also means that the number fits 64 bits. Upper case is refused,
        // as hex() writes lower case.
        if (t.empty() || t.size() > digits || t.find_first_not_of("0123456789abcdef") != std::string::npos)
            throw malformed(line, "\"" + t + "\" is not a hash of " + std::to_string(digits) + " hex digits");
        return std::stoull(t, nullptr, 16);
    };
    // Declared outside the try block so that the handler below can name the line that failed. The
    // loop starts after the header and stops before the check line.
    std::size_t i = 1;
    try {
        for (; i < last; ++i) {
            Json f = parse(i);
            if (ended) throw malformed(i, "a line after the end line");
            if (f.contains("end")) {
                const Json& e = f["end"];
                if (!e.is_object() || !e.value("frames", Json()).is_number_unsigned() ||
                    !e.value("digest", Json()).is_string())
                    throw malformed(i, "the end line needs \"frames\" and \"digest\"");
                r.frame_count = e["frames"].get<std::uint64_t>();
                if (r.frame_count < last_frame)
                    throw malformed(i, "the end line counts fewer frames than there are");
                // The end line counts quiet frames after the last frame line too, so that stretch
                // has to obey the same limit.
                check_gap(last_frame, r.frame_count, i);
                if (!e.value("events", Json(0)).is_number_unsigned())
                    throw malformed(i, "\"events\" is a number of trace events");
                r.events = e.value("events", std::uint64_t{0});
                r.digest = hex_number(e["digest"], 16, i);
                ended = true;
                continue;
            }
            if (!f.is_object() || !f.value("f", Json()).is_number_unsigned())
                throw malformed(i, "a frame line needs \"f\", its frame number");
            auto n = f["f"].get<std::uint64_t>();
            // last_frame starts at 0, so this refuses frame 0 as well as a repeated or earlier
            // number, and it keeps the subtraction in check_gap() from wrapping.
            if (n <= last_frame) throw malformed(i, "frame " + std::to_string(n) + " comes out of order");
            check_gap(last_frame, n, i);
            last_frame = n;
            if (f.contains("dt")) {
                // An unsigned value too large for 64 signed bits reads as negative here and is
                // refused by the same test.
                if (!f["dt"].is_number_integer() || f["dt"].get<std::int64_t>() < 0 ||
                    f["dt"].get<std::int64_t>() > kMaxFrameTime)
                    throw malformed(i, "\"dt\" is a frame time in nanoseconds, at most a second");
                dt = f["dt"].get<Nanos>();
            }
            // `i` counts lines from 0; messages add 1 when they show it.
            Recording::Frame fr{n, dt, {}, {}, i};
            const Json events = f.value("e", Json::array()), trace = f.value("t", Json::array());
            for (const Json& e : events) {
                if (!e.is_object() || !kind_of(e) || !e.value("at", Json()).is_string() ||
                    !step_of(e["at"].get<std::string>()))
                    throw malformed(i, "an event this busgame does not know: " + e.dump());
                Json plain = e;
                // What remains is the value that Recorder::event() was given, which is the form
                // Replayer::apply() expects.
                plain.erase("at");
                fr.events.emplace_back(*step_of(e["at"].get<std::string>()), from_nlohmann(plain));
            }
            for (const Json& t : trace) {
                if (!t.is_string()) throw malformed(i, "\"t\" holds hexadecimal trace hashes");
                fr.trace.push_back(static_cast<std::uint32_t>(hex_number(t, 8, i)));
            }
            r.lines.push_back(std::move(fr));
        }
    } catch (const RecordingError&) {
        // Passed on unchanged: RecordingError is itself a std::exception, and the next handler
        // would turn a Truncated or Edited error into a Malformed one.
        throw;
    } catch (const std::exception& e) {
        throw malformed(i, e.what());
    }
    if (!ended) throw truncated("it has no end line");
    return r;
}

namespace {

// The input the replay feeds in the systems' input step, where the window fed it.
class ReplayInput : public System {
public:
    explicit ReplayInput(World& world) : world_(world) {}
    void input_step() override {
        // The frame is set by before_frame() and taken away by after_frame(), so outside a
        // replayed frame this system does nothing.
        if (!frame_) return;
        for (auto& [step, e] : frame_->events) {
            if (step == FrameRecorder::Step::Input) report(Replayer::apply(world_, e), e);
            // UI events run where the window's posted ones did: after the input step.
            if (step == FrameRecorder::Step::Ui)
                world_.post([this, &e = e] { report(Replayer::apply(world_, e), e); });
        }
    }
    // An empty text means that the event went through. Failures are gathered here and judged in
    // after_frame(), since a system's step has no way to return them.
    void report(const std::string& failure, const Value& e) {
        if (!failure.empty() && failures) failures->push_back(failure + " (" + to_json(e) + ")");
    }
    const Recording::Frame* frame_ = nullptr;
    std::vector<std::string>* failures = nullptr;

private:
    World& world_;
};

Object* find_object(World& w, const Value& path) {
    return w.scene() ? w.scene()->refer(path) : nullptr;
}

// A missing or non-numeric value counts as 0, so a slider event without "value" sets the slider to
// 0 and is not reported.
double number(const Value& e, const char* key) {
    const Value* v = e.find(key);
    return v && v->is_number() ? v->as_number() : 0.0;
}

} // namespace

// Picks the branch by key and by the value's type. A known key with the wrong type falls through
// to the last branch, so {"axis": 1} ends as an event of no known kind. A branch added here also
// needs its key in kEventKinds, or the parser refuses the recording first.
std::string Replayer::apply(World& w, const Value& e) {
    Input& in = w.system<Input>();
    if (const Value* v = e.find("axis"); v && v->is_string()) {
        in.set_axis(v->as_string(), number(e, "value"));
    } else if (e.find("clear_axes")) {
        in.clear_axes();
    } else if (const Value* k = e.find("key"); k && k->is_string()) {
        const Value* d = e.find("down");
        // A key event whose "down" is missing or not a boolean counts as a release.
        in.set_key(k->as_string(), d && d->is_bool() && d->as_bool());
    } else if (const Value* t = e.find("touches"); t && t->is_array()) {
        std::vector<Touch> touches;
        for (auto& one : t->items()) {
            // Returns before set_touches(), so one bad entry leaves the input's touches as they
            // were. [1, 2, 3, 4] becomes the two pairs (1, 2) and (3, 4).
            if (!one.is_array() || one.size() != 4) return "a touch needs four numbers";
            auto n = [&](std::size_t i) { return one.items()[i].as_number(); };
            touches.push_back({{n(0), n(1)}, {n(2), n(3)}});
        }
        in.set_touches(std::move(touches));
    } else if (const Value* m = e.find("mobile"); m && m->is_bool()) {
        in.set_mobile(m->as_bool());
    } else if (const Value* p = e.find("pointer"); p && p->is_string()) {
        const Value* path = e.find("path");
        Object* o = path ? find_object(w, *path) : nullptr;
        if (!o) return "no object at the pointer's path";
        Vec2 at{number(e, "x"), number(e, "y")};
        // Any text other than "down" or "drag" is played as a release.
        if (p->as_string() == "down")
            in.pointer_down(*o, at);
        else if (p->as_string() == "drag")
            in.drag(*o, at);
        else
            in.pointer_up(*o, at);
    } else if (const Value* b = e.find("press")) {
        Object* o = find_object(w, *b);
        auto button = o ? o->get_component<Button>() : nullptr;
        if (!button) return "no button at that path";
        button->press();
    } else if (const Value* s = e.find("slider")) {
        Object* o = find_object(w, *s);
        auto slider = o ? o->get_component<Slider>() : nullptr;
        if (!slider) return "no slider at that path";
        slider->set_value(number(e, "value"));
    } else if (const Value* l = e.find("load"); l && l->is_int()) {
        // A load of what is not there would be dropped without a trace: it cannot be played.
        if (l->as_int() < 0 || l->as_int() >= static_cast<std::int64_t>(w.build_list().scenes.size()))
            return "no scene of build index " + std::to_string(l->as_int());
        w.load_scene(static_cast<int>(l->as_int()));
    } else if (const Value* f = e.find("load_file"); f && f->is_string()) {
        w.load_scene_file(f->as_string());
    } else if (const Value* st = e.find("static"); st && st->is_string()) {
        const Value* v = e.find("value");
        try {
            // Splits at the first dot, undoing the joining in set_static_from_outside(). Its
            // exceptions, such as the one for an unknown static, become the returned text.
            auto dot = st->as_string().find('.');
            if (dot == std::string::npos || !v) return "a static needs \"Type.field\" and a value";
            set_static_from_outside(w, st->as_string().substr(0, dot), st->as_string().substr(dot + 1), *v);
        } catch (const std::exception& ex) {
            return ex.what();
        }
    } else if (const Value* set = e.find("set")) {
        Object* o = find_object(w, *set);
        const Value* type = e.find("type");
        const TypeInfo* info =
            type && type->is_string() ? TypeRegistry::global().find(type->as_string()) : nullptr;
        Component* c = o && info ? o->find_component(*info) : nullptr;
        const Value* fields = e.find("fields");
        if (!c || !fields || !fields->is_object()) return "no such component to set";
        try {
            // Reading the scene here needs no check of its own: a component was found, so
            // find_object() had a scene.
            PathResolver resolver(*w.scene(), *o);
            // Fields are set one by one in recorded order. If one throws, those before it stay
            // set; the returned failure then ends the replay at after_frame().
            for (std::size_t i = 0; i < fields->keys().size(); ++i)
                set_scene_field(*c, fields->keys()[i], fields->items()[i], resolver);
        } catch (const std::exception& ex) {
            return std::string("the fields could not be set: ") + ex.what();
        }
    } else {
        return "an event of no known kind";
    }
    return "";
}

Replayer::Replayer(World& world, const Recording& recording)
    : world_(world), rec_(recording), digest_(world.trace()) {
    // Made before the first frame: the frame walks the list of systems and must not see it grow.
    world.system<Input>();
    // A run that watched itself is watched the same way.
    if (const Value* watch = recording.start.options.find("watch"))
        world.system<RunWatch>().configure(*watch);
    // The system gets a pointer to this object's failures_, which the destructor takes back.
    // `recording` is held by reference and must outlive the Replayer.
    auto& sys = world.system<ReplayInput>();
    sys.failures = &failures_;
}

Replayer::~Replayer() {
    // The world may go on running after the replay and still holds the system, so its pointers
    // into this object are cleared.
    if (auto* sys = world_.find_system<ReplayInput>()) {
        sys->frame_ = nullptr;
        sys->failures = nullptr;
    }
}

// The frame about to be played is at_ + 1. With lines for frames 1 and 4, frames 2 and 3 take the
// other branch, and line_ stays on frame 4's line until its turn comes.
void Replayer::before_frame() {
    // A frame without a line has the frame time of the one before and nothing else.
    if (line_ < rec_.lines.size() && rec_.lines[line_].number == at_ + 1) {
        current_ = rec_.lines[line_++];
    } else {
        // dt and line are kept on purpose: dt is the frame time still in force, and line lets a
        // message point to the last line used. The emptied trace means that any event traced in
        // such a frame is a difference.
        current_.number = at_ + 1;
        current_.events.clear();
        current_.trace.clear();
    }
    const Recording::Frame& f = current_;
    for (auto& [step, e] : f.events)
        if (step == FrameRecorder::Step::Between) {
            std::string failure = apply(world_, e);
            if (!failure.empty()) failures_.push_back(failure + " (" + to_json(e) + ")");
        }
    world_.set_frame_time(to_seconds(f.dt));
    world_.find_system<ReplayInput>()->frame_ = &f;
    // Comes after the between-frames events so that what they traced is left out, as
    // Recorder::begin_frame() left it out.
    digest_.skip(world_.trace());
}

bool Replayer::after_frame() {
    const Recording::Frame& f = current_;
    world_.find_system<ReplayInput>()->frame_ = nullptr;
    // Read before the trace may be cleared below, while the frame's events can still be found.
    auto hashes = digest_.take(world_.trace());
    ++at_;
    std::string where = "frame " + std::to_string(f.number) + " (game time " +
                        std::to_string(world_.clock().time()) + " s, line " + std::to_string(f.line + 1) +
                        ")";
    // Checked before the trace, since an event that was not played usually makes the traces differ
    // too and is the better explanation. The first failure is shown, and the list is never
    // emptied, so later calls fail as well.
    if (!failures_.empty()) {
        difference_ = where + ": a recorded event could not be played: " + failures_.front();
        return false;
    }
    if (hashes == f.trace) {
        if (rec_.start.trace_cleared_each_frame) world_.trace().clear();
        return true;
    }
    // Finds the first place where the two lists part; if one is the beginning of the other, `i`
    // ends at the shorter length.
    std::size_t i = 0;
    while (i < hashes.size() && i < f.trace.size() && hashes[i] == f.trace[i])
        ++i;
    // The frame's events are the newest in the trace, so counting back gives the event's number:
    // with next at 120, 5 hashes and i = 2, the frame holds 115 to 119 and the third is 117.
    std::uint64_t index = world_.trace().next() - hashes.size() + i;
    const TraceEvent* e = world_.trace().at(index);
    if (i < hashes.size() && e)
        difference_ =
            where + ": trace event " + std::to_string(i + 1) + " of the frame differs: replayed " +
            to_json(e->to_value()) +
            (i < f.trace.size() ? " where the recording has another (hash " + hex(f.trace[i], 8) + ")"
                                : " where the recording has none");
    else
        difference_ = where + ": the recording has " + std::to_string(f.trace.size()) +
                      " trace events in this frame, the replay " + std::to_string(hashes.size());
    return false;
}

// Has to run before the world is made, which then finds the saves in data_dir. An option that is
// missing or of another type leaves the default of WorldOptions in place. Keys are set and none
// removed, so the directory should not already hold other saves.
WorldOptions replay_world_options(const Recording& r, const std::filesystem::path& data_dir) {
    WorldOptions o;
    const Value& opt = r.start.options;
    if (const Value* fps = opt.find("fps"); fps && fps->is_number()) o.fps = fps->as_number();
    if (const Value* ads = opt.find("ads"); ads && ads->is_bool()) o.ads = ads->as_bool();
    if (const Value* mem = opt.find("device_memory_mb"); mem && mem->is_int())
        o.device_memory_mb = static_cast<int>(mem->as_int());
    o.data_dir = data_dir;
    o.quiet = true;
    TraceOptions t;
    t.keep = r.start.trace_keep;
    o.trace = t;
    std::filesystem::create_directories(data_dir);
    PreferenceStore store(data_dir / "prefs.db");
    for (auto& [k, v] : r.start.saves)
        store.set(k, v);
    return o;
}

void restore_statics(const Recording& r) {
    // All or nothing: a value a static cannot take leaves every static as it was.
    std::vector<std::pair<const FieldInfo*, Value>> before;
    Component none;
    try {
        // Goes by the statics the program has: a recorded name it does not know is ignored, and a
        // static the recording does not mention keeps its value.
        each_static([&](const std::string& name, const FieldInfo& f) {
            const Value* v = r.start.statics.find(name);
            if (!v) return;
            // The old value is noted before the setter runs, so the undo below also covers the
            // static whose setter threw.
            before.emplace_back(&f, f.get(none));
            try {
                f.set_static(*v);
            } catch (const std::exception& e) {
                throw RecordingError(RecordingError::Kind::Malformed,
                                     r.source + ": line 1: the header: static \"" + name + "\": " + e.what());
            }
        });
    } catch (...) {
        for (auto& [f, v] : before)
            f->set_static(v);
        throw;
    }
}

// The recorded event has the keys that the "set" branch of Replayer::apply() reads. It is recorded
// before the fields change, so the reference names the object as a replay will have to find it.
void set_from_outside(World& world, Component& c, const Value& fields) {
    if (world.recording_outside())
        world.record_outside(Value::object()
                                 .set("set", c.object().scene().reference(c.object()))
                                 .set("type", c.type().name)
                                 .set("fields", fields));
    // Lives until the function returns, so the fields are set within its scope.
    World::OutsideEvent part(world);
    PathResolver resolver(*world.scene(), c.object());
    for (std::size_t i = 0; i < fields.keys().size(); ++i)
        set_scene_field(c, fields.keys()[i], fields.items()[i], resolver);
}

void set_static_from_outside(World& world, const std::string& type, const std::string& field,
                             const Value& value) {
    const TypeInfo* t = TypeRegistry::global().find(type);
    const FieldInfo* f = t ? t->field(field) : nullptr;
    // Tested before recording, so a static that does not exist or has no setter never gets into a
    // recording.
    if (!f || !f->is_static || !f->set_static)
        throw std::runtime_error("no settable static " + type + "." + field);
    if (world.recording_outside())
        world.record_outside(Value::object().set("static", type + "." + field).set("value", value));
    f->set_static(value);
}

} // namespace engine
