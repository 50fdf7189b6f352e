/*
 * Runs the game: it owns the current scene, the clock, the trace and the systems, and moves them
 * all on one frame at a time. Load requests only note what is wanted; frame() builds and installs
 * the scene at its start, before hooks, input, physics, sequences and rendering run in a fixed
 * order. A behaviour that becomes live waits in pending_starts_ for its start hook and then joins
 * the per-frame lists. Services such as preferences or the device are made on first use from the
 * builders given to the constructor.
 */
#include "platform/core/world.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/file.h"
#include "platform/core/value.h"

namespace engine {

int BuildList::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name == name) return static_cast<int>(i);
    return -1;
}

BuildList BuildList::read(const std::filesystem::path& assets_dir) {
    BuildList list;
    auto file = assets_dir / "scenes" / "build.json";
    std::error_code ec;
    // A missing file gives an empty list, and so does a failed check, as exists() then returns
    // false. A file that is there but malformed throws from parse().
    if (!std::filesystem::exists(file, ec)) return list;
    return parse(read_file(file, kMaxListBytes), file.string(), assets_dir);
}

BuildList BuildList::parse(std::string_view text, const std::string& file_name,
                           const std::filesystem::path& assets_dir) {
    BuildList list;
    const std::filesystem::path file = file_name;
    Value v;
    try {
        v = parse_json(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    // find() gives null for text whose top level is not an object, so that case ends in the same
    // error as a missing "scenes".
    const Value* scenes = v.find("scenes");
    if (!scenes || !scenes->is_array())
        throw std::runtime_error(file.string() + ": needs an array \"scenes\"");
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        const Value& e = scenes->items()[i];
        const Value* name = e.find("name");
        const Value* f = e.find("file");
        if (!name || !name->is_string() || !f || !f->is_string())
            throw std::runtime_error(file.string() + ": /scenes/" + std::to_string(i) +
                                     ": each scene needs a \"name\" and a \"file\"");
        // Names must be unique because index_of() returns the first match, which would hide a
        // second scene of that name.
        if (list.index_of(name->as_string()) >= 0)
            throw std::runtime_error(file.string() + ": /scenes/" + std::to_string(i) + ": scene \"" +
                                     name->as_string() + "\" is listed twice");
        list.scenes.push_back({name->as_string(), assets_dir / "scenes" / f->as_string()});
    }
    return list;
}

MaterialLibrary parse_material_file(std::string_view text, const std::string& file) {
    std::vector<std::string> errors;
    MaterialLibrary lib;
    try {
        lib = read_materials(parse_json(text), file + ": ", errors);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    // read_materials() gets the file name as a prefix for its messages, so the first one is thrown
    // as it is, while parse errors get the name added above.
    if (!errors.empty()) throw std::runtime_error(errors.front());
    return lib;
}

std::size_t next_system_slot() {
    // One counter for the whole process, so slot numbers are shared by all worlds and are not
    // reused.
    static std::size_t next = 0;
    return next++;
}

namespace {

// The shared material library; a folder without one has none.
MaterialLibrary read_material_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    return parse_material_file(read_file(file, kMaxListBytes), file.string());
}

} // namespace

// The current scene's own materials come first and hide shared ones of the same name. Returns null
// when neither has it.
const MaterialDef* World::material(std::string_view name) const {
    if (scene_)
        if (auto it = scene_->render_settings().materials.find(name);
            it != scene_->render_settings().materials.end())
            return &it->second;
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

// Puts the behaviour at the end of the group for its type, making the group if it is the first of
// that type. The group and position are stored in the behaviour itself, which lets remove() find
// it without a search. Adding one that is already listed does nothing.
void World::BehaviourList::add(Behaviour& b) {
    if (b.list_index_[which_] >= 0) return;
    const TypeInfo* type = &b.type();
    std::size_t g = 0;
    while (g < groups_.size() && groups_[g].type != type) // a few dozen classes at most
        ++g;
    if (g == groups_.size()) groups_.push_back({type, {}});
    b.list_group_[which_] = static_cast<std::int32_t>(g);
    b.list_index_[which_] = static_cast<std::int32_t>(groups_[g].items.size());
    groups_[g].items.push_back(&b);
}

void World::BehaviourList::remove(Behaviour& b) {
    auto i = b.list_index_[which_];
    if (i < 0) return;
    Group& g = groups_[static_cast<std::size_t>(b.list_group_[which_])];
    // Leaves a null instead of erasing, so the stored positions of the others stay right until
    // compact().
    g.items[static_cast<std::size_t>(i)] = nullptr;
    ++g.holes;
    holes_ = true;
    b.list_group_[which_] = b.list_index_[which_] = -1;
}

// Closes the holes left by remove() and keeps the order. With items A, null, C, the second pass
// through the loop skips the null, C moves to position 1 and its stored index becomes 1, and the
// group shrinks to two.
void World::BehaviourList::compact() {
    if (!holes_) return;
    for (Group& g : groups_) {
        if (g.holes == 0) continue;
        std::size_t j = 0;
        for (std::size_t i = 0; i < g.items.size(); ++i) {
            if (Behaviour* b = g.items[i]) {
                b->list_index_[which_] = static_cast<std::int32_t>(j);
                g.items[j++] = b;
            }
        }
        g.items.resize(j);
        g.holes = 0;
    }
    holes_ = false;
}

static Nanos frame_nanos(double fps) {
    // Rounded up, so that n frames never add up to less than n / fps seconds.
    return static_cast<Nanos>(std::ceil(1e9 / fps));
}

// A frame rate of zero or less falls back to 60, while the fixed step is 60 a second whatever the
// frame rate. Throws if the build list or the materials are malformed, or if the trace stream
// cannot be opened.
World::World(WorldOptions options, WorldServices services)
    : options_(std::move(options)), services_(std::move(services)), trace_(&clock_),
      log_(&trace_, options_.quiet), scheduler_(clock_, &trace_, &log_),
      frame_dt_(frame_nanos(options_.fps > 0 ? options_.fps : 60)), fixed_dt_(frame_nanos(60)) {
    if (options_.assets_dir.empty())
        options_.assets_dir = std::filesystem::path(BUSGAME_SOURCE_DIR) / "assets";
    build_list_ = BuildList::read(options_.assets_dir);
    materials_ = read_material_file(options_.assets_dir / "materials.json");
    TraceOptions trace;
    // Only the default: trace options given by the caller replace it as a whole, so their own
    // record flag decides.
    trace.record = options_.headless;
    trace_.configure(options_.trace.value_or(trace));
}

World::~World() {
    // The scene goes first because unloading calls scene_unloading() on the systems, which must
    // still exist.
    unload_current();
    async_scene_.reset();
    system_by_slot_.clear();
    systems_.clear();
}

namespace {

template <class T>
T& made(std::shared_ptr<T>& slot, const std::function<std::shared_ptr<T>(World&)>& make, World& w,
        const char* what) {
    // Made on first use and then kept. A missing builder and a builder that returns null are both
    // logic errors, with different messages.
    if (!slot) {
        if (!make) throw std::logic_error(std::string("this world was built without ") + what);
        slot = make(w);
        if (!slot) throw std::logic_error(std::string("this world's builder gave no ") + what);
    }
    return *slot;
}

} // namespace

PreferenceStore& World::prefs() {
    return made(prefs_, services_.prefs, *this, "a preference store");
}

// Unlike the other services this one may be missing, so callers must expect null. ads_made_
// remembers that the builder was asked, so a null answer is not asked for again.
AdService* World::ads() {
    if (!ads_made_ && services_.ads) ads_ = services_.ads(*this);
    ads_made_ = true;
    return ads_.get();
}

AnalyticsService& World::analytics() {
    return made(analytics_, services_.analytics, *this, "an analytics service");
}

Device& World::device() {
    return made(device_, services_.device, *this, "a device");
}

// Keeps the per-frame lists in step with a behaviour's live state. One that has not started yet is
// queued for run_starts() instead, and pending_start_ keeps it from being queued twice. Going off
// leaves the queue alone, since run_starts() checks live() itself.
void World::behaviour_live(Behaviour& b, bool live) {
    unsigned hooks = b.type().hooks;
    if (live) {
        if (b.started_) {
            if (hooks & kHookUpdate) update_.add(b);
            if (hooks & kHookLateUpdate) late_.add(b);
        } else if (!b.pending_start_) {
            b.pending_start_ = true;
            pending_starts_.push_back(Ref<Behaviour>(b));
        }
    } else {
        update_.remove(b);
        late_.remove(b);
    }
}

void World::run_starts() {
    // Starts added while these run wait for the next frame.
    auto starting = std::move(pending_starts_);
    pending_starts_.clear();
    for (auto& ref : starting) {
        Behaviour* b = ref.get();
        if (!b) continue;
        b->pending_start_ = false;
        if (!b->live() || b->started_) continue; // picked up again when it next becomes live
        // Set before the call, so a behaviour switched off and on inside its own start() goes
        // straight to the lists and is not queued for a second start.
        b->started_ = true;
        guard([&] { return b->type().name + ".start"; }, [&] { b->start(); });
        // Joins the update lists now that started_ is set. Starts run before the every-frame
        // hooks, so its first update comes in this same frame.
        if (b->live()) behaviour_live(*b, true);
    }
}

void World::load_scene(std::string_view name) {
    int i = build_list_.index_of(name);
    if (i < 0) {
        fail_load(std::string(name), {"no scene named \"" + std::string(name) + "\" in the build list"});
        return;
    }
    load_scene(i);
}

// Only notes the request; the next frame() builds the scene. Of several calls before that, the
// last one wins. A bad index is reported at once and leaves an earlier request in place.
void World::load_scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.scenes.size())) {
        // Appended rather than "#" + to_string(...): GCC 12 at -O3 warns falsely (-Wrestrict) on
        // prepending a literal to a temporary string.
        std::string number = std::to_string(build_index);
        fail_load(std::string("#").append(number), {"no scene with build index " + number});
        return;
    }
    if (recording_outside()) record_outside(Value::object().set("load", build_index));
    pending_ = build_index;
    async_.reset(); // a plain load replaces a background one
    async_scene_.reset();
}

void World::load_scene_file(const std::filesystem::path& file) {
    if (recording_outside()) record_outside(Value::object().set("load_file", file.string()));
    OutsideEvent part(*this);
    auto abs = std::filesystem::absolute(file);
    for (std::size_t i = 0; i < build_list_.scenes.size(); ++i)
        if (std::filesystem::absolute(build_list_.scenes[i].file) == abs)
            return load_scene(static_cast<int>(i));
    std::string name = file.stem().string();
    // If "menu" is already listed for another file, this one becomes "menu_", then "menu__", until
    // the name is free.
    while (build_list_.index_of(name) >= 0)
        name += "_";
    // The new entry stays in the build list, so a later call with the same file finds it above.
    build_list_.scenes.push_back({name, abs});
    load_scene(static_cast<int>(build_list_.scenes.size() - 1));
}

std::shared_ptr<AsyncLoad> World::load_scene_async(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = std::string(name);
    int i = build_list_.index_of(name);
    if (i < 0) {
        // An unknown name gives a finished, failed operation rather than null, so callers can poll
        // it like any other.
        op->failed = op->done = true;
        fail_load(std::string(name), {"no scene named \"" + std::string(name) + "\" in the build list"});
        return op;
    }
    async_ = op;
    async_index_ = i;
    // frame() builds only when the clock is past this frame, so the request's own frame is never
    // held up by the load.
    async_frame_ = clock_.frame();
    async_scene_.reset();
    if (trace_.on()) {
        Value d = Value::object();
        d.set("scene", std::string(name));
        trace_.record("scene_load_async", std::move(d));
    }
    return op;
}

// The index must be within the build list. On failure the result is null, and errors says why.
std::unique_ptr<Scene> World::build(int index, std::vector<std::string>& errors) {
    const auto& entry = build_list_.scenes[static_cast<std::size_t>(index)];
    if (!services_.scenes) {
        errors.push_back("this world was built without a scene loader");
        return nullptr;
    }
    return services_.scenes(*this, entry.file, entry.name, index, errors);
}

// Builds the scene only to collect its errors and then drops it; the current scene and
// load_errors_ are not touched.
std::vector<std::string> World::check_scene(int build_index) {
    std::vector<std::string> errors;
    auto s = build(build_index, errors);
    return errors;
}

void World::unload_current() {
    if (!scene_) return;
    // Systems hear of it while the scene's components still exist, so they can let go of them.
    for_each_system([&](System& s) { s.scene_unloading(*scene_); });
    scene_->unload();
    scene_.reset();
    pending_starts_.clear();
}

void World::fail_load(const std::string& scene, std::vector<std::string> errors) {
    // Makes sure there is a first error, since the log line below uses front().
    if (errors.empty()) errors.push_back("unknown error");
    load_errors_ = std::move(errors);
    log_.error("scene \"" + scene + "\" not loaded: " + load_errors_.front());
    if (trace_.on()) {
        Value d = Value::object();
        d.set("scene", scene);
        Value es = Value::array();
        for (auto& e : load_errors_)
            es.push_back(e);
        d.set("errors", std::move(es));
        trace_.record("scene_load_failed", std::move(d));
    }
}

// Replaces the current scene at once rather than at the next frame. The scene gets a build list
// entry with no file, so that it has an index of its own. It is not activated here; frame() does
// that if it is still not running.
Scene& World::create_scene(std::string name) {
    unload_current();
    pending_starts_.clear();
    build_list_.scenes.push_back({name, {}});
    scene_ = std::make_unique<Scene>(*this, std::move(name), static_cast<int>(build_list_.scenes.size() - 1));
    return *scene_;
}

void World::install(std::unique_ptr<Scene> s) {
    unload_current();
    // unload_current() returns early when there is no scene, so the queue has to be emptied here
    // too.
    pending_starts_.clear();
    scene_ = std::move(s);
    if (trace_.on()) {
        Value d = Value::object();
        d.set("scene", scene_->name());
        d.set("index", scene_->build_index());
        // Recorded before activate(), so the load comes ahead of anything the new scene records
        // while it wakes.
        trace_.record("scene_load", std::move(d));
    }
    scene_->activate();
}

void World::frame() {
    clock_.advance(frame_dt_);
    if (recorder_) recorder_->begin_frame(frame_dt_);
    step_ = Step::Game;

    // (1) Scene replacement.
    if (pending_) {
        int index = *pending_;
        // Cleared before the build, so a load requested while the new scene is built or activated
        // is kept for the next frame.
        pending_.reset();
        std::vector<std::string> errors;
        auto s = build(index, errors);
        if (s) {
            // A failed load goes to the other branch, where the current scene stays and keeps
            // running.
            load_errors_.clear();
            install(std::move(s));
        } else {
            fail_load(build_list_.scenes[static_cast<std::size_t>(index)].name, std::move(errors));
        }
    } else if (async_ && async_frame_ < clock_.frame()) {
        // The load runs in the frames after the request; activation waits until it is allowed.
        if (!async_scene_) {
            // Building and activating take separate frames: a request made in frame 10 is built in
            // frame 11 and installed in frame 12 at the earliest, later if activation is not yet
            // allowed.
            std::vector<std::string> errors;
            async_scene_ = build(async_index_, errors);
            if (!async_scene_) {
                fail_load(async_->scene, std::move(errors));
                async_->failed = async_->done = true;
                async_.reset();
            }
        } else if (async_->allow_activation) {
            async_->done = true;
            // Cleared before install(), so a background load requested during activation is not
            // wiped out afterwards.
            async_.reset();
            install(std::move(async_scene_));
        }
    }

    if (scene_ && !scene_->running()) scene_->activate(); // a scene built in code

    // (2) Start hooks.
    run_starts();

    // (3) Input and UI events.
    step_ = Step::Input;
    for_each_system([](System& s) { s.input_step(); });
    step_ = Step::Ui;
    // Taken out of the member first, so events added by these handlers wait for the next frame.
    auto events = std::move(events_);
    events_.clear();
    for (auto& e : events)
        guard("ui event", e);
    step_ = Step::Game;

    // (4) Fixed physics steps in game time.
    fixed_accum_ += clock_.delta_nanos();
    while (fixed_accum_ >= fixed_dt_) {
        fixed_accum_ -= fixed_dt_;
        for_each_system([&](System& s) { s.fixed_step(to_seconds(fixed_dt_)); });
    }

    // (5) Every-frame hooks.
    update_.for_each([&](Behaviour& b) {
        guard_every_frame([&] { return b.type().name + ".update"; }, [&] { b.update(); });
    });

    // (6) Sequences and delayed calls that are due.
    scheduler_.run_due();

    // (7) After-movement hooks.
    late_.for_each([&](Behaviour& b) {
        guard_every_frame([&] { return b.type().name + ".late_update"; }, [&] { b.late_update(); });
    });

    // (8) Render.
    for_each_system([](System& s) { s.render(); });

    // Destroyed objects are flushed only here, after the hooks and rendering of this frame are
    // done.
    if (scene_) scene_->flush_destroyed();
    step_ = Step::Between;
    if (recorder_) recorder_->end_frame();
}

void World::frames(int n) {
    for (int i = 0; i < n; ++i)
        frame();
}

// Runs whole frames until real time reaches the target, so it can go slightly past it. At 60 fps,
// 0.05 s takes three frames, 50000001 ns. Zero or negative seconds run none.
void World::advance(double seconds) {
    Nanos target = clock_.real_nanos() + to_nanos(seconds);
    while (clock_.real_nanos() < target)
        frame();
}

} // namespace engine
