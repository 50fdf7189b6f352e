#pragma once
// The engine instance: clock, trace, scheduler, the current scene and the frame loop.
//
// One frame: (1) a scene replacement asked for in the previous frame takes effect; (2) pending
// start hooks; (3) input and UI events; (4) fixed physics steps with their contact hooks;
// (5) update hooks; (6) sequences whose wait is over and due delayed calls; (7) late_update
// hooks; (8) render; then destroyed objects go.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/clock.h"
#include "platform/core/guard.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/system.h"
#include "platform/core/trace.h"

namespace engine {

class PreferenceStore;
class AdService;
class AnalyticsService;
class Device;
class World;

// data_dir, device_memory_mb, ads and headless are read by the services the builder provides.
struct WorldOptions {
    std::filesystem::path assets_dir; // holds scenes/build.json; empty: the source tree's assets/
    std::filesystem::path data_dir;   // empty: keep preferences in a temporary folder
    double fps = 60;                  // fixed frame rate of headless runs
    std::optional<int> device_memory_mb;
    bool ads = true;
    bool headless = true;
    bool quiet = false; // no log lines on stderr
    // Unset: record every event when headless, nothing in the window.
    std::optional<TraceOptions> trace;
};

// The build list: every scene's name, file and build index.
struct BuildList {
    struct Entry {
        std::string name;
        std::filesystem::path file;
    };
    std::vector<Entry> scenes;
    int index_of(std::string_view name) const;
    // Reads scenes/build.json of an assets folder (none: an empty list); throws
    // std::runtime_error naming the file and the place.
    static BuildList read(const std::filesystem::path& assets_dir);
    // The same for the file's bytes; the scenes' files are under assets_dir/scenes.
    static BuildList parse(std::string_view text, const std::string& file,
                           const std::filesystem::path& assets_dir);
};

// The largest build list or material file read.
inline constexpr std::size_t kMaxListBytes = 16u << 20;

// A material file's bytes (assets/materials.json); throws std::runtime_error naming the file
// and the place of the first problem.
MaterialLibrary parse_material_file(std::string_view text, const std::string& file);

// A background load whose activation is held until allowed.
struct AsyncLoad {
    std::string scene;
    bool allow_activation = false;
    bool done = false;
    bool failed = false;
};

// Told of every frame and of every input and UI event that reaches the game from outside it (the
// window, autoplay, the driver), so that a run can be written down and played back exactly.
class FrameRecorder {
public:
    // Where an outside event happened: between frames, in the systems' input step (the window's
    // keys and pointers), or among the posted UI events of step 3.
    enum class Step { Between, Input, Ui };
    virtual ~FrameRecorder() = default;
    virtual void begin_frame(Nanos frame_time) = 0;
    virtual void event(Step step, const Value& event) = 0;
    // After the frame's last step; events between frames belong to the next frame.
    virtual void end_frame() = 0;
};

// What the world reaches outside itself through, given by whoever builds it (the executable, a
// test); engine::standard_services() is the usual set. Each service is made on first use, so a
// world that never saves anything touches no files. An ads factory may give null (no ad service);
// asking for a service the builder left out is a std::logic_error.
struct WorldServices {
    std::function<std::shared_ptr<PreferenceStore>(World&)> prefs;
    std::function<std::shared_ptr<AdService>(World&)> ads;
    std::function<std::shared_ptr<AnalyticsService>(World&)> analytics;
    std::function<std::shared_ptr<Device>(World&)> device;
    // Builds a scene from its file: null, with every problem found, when the file is bad.
    std::function<std::unique_ptr<Scene>(World&, const std::filesystem::path& file, const std::string& name,
                                         int build_index, std::vector<std::string>& errors)>
        scenes;
};

// A small number per system type, for World::system<T>().
std::size_t next_system_slot();
template <class T>
std::size_t system_slot() {
    static const std::size_t slot = next_system_slot();
    return slot;
}

class World {
public:
    World(WorldOptions options, WorldServices services);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const WorldOptions& options() const { return options_; }
    Clock& clock() { return clock_; }
    Trace& trace() { return trace_; }
    Log& log() { return log_; }
    Scheduler& scheduler() { return scheduler_; }

    // Services (the ad service is null when absent).
    PreferenceStore& prefs();
    AdService* ads();
    AnalyticsService& analytics();
    Device& device();

    // Scenes. Loads replace the current scene at the start of the next frame.
    BuildList& build_list() { return build_list_; }
    // The shared materials (assets/materials.json) and a lookup that tries the current scene's
    // own first; null for a name that is in neither.
    const MaterialLibrary& materials() const { return materials_; }
    const MaterialDef* material(std::string_view name) const;
    Scene* scene() { return scene_.get(); }
    void load_scene(std::string_view name);
    void load_scene(int build_index);
    // A scene file outside the build list joins it (tests, the driver).
    void load_scene_file(const std::filesystem::path& file);
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
    // The problems of the last load that failed (the current scene stayed).
    const std::vector<std::string>& last_load_errors() const { return load_errors_; }
    // Replaces the current scene at once with an empty one that code fills in (tests); it
    // activates at the start of the next frame.
    Scene& create_scene(std::string name);
    // Builds a scene of the build list without installing it (the validator).
    std::vector<std::string> check_scene(int build_index);

    // Frames.
    void frame();
    void frames(int n);
    // Runs frames until `seconds` of real (frame) time have passed.
    void advance(double seconds);
    Nanos frame_time() const { return frame_dt_; }
    void set_frame_time(double seconds) { frame_dt_ = to_nanos(seconds); }

    // A UI event (a button press from the window): runs in step 3 of the next frame.
    void post(std::function<void()> event) { events_.push_back(std::move(event)); }

    // Recording. The receivers of outside events (input, button presses, sliders, scene loads)
    // tell the recorder when the call comes from outside the game: between frames, in the
    // systems' input step or as a posted UI event, and not from within another outside event (a
    // press's bound operation loading a scene is part of the press).
    void set_recorder(FrameRecorder* recorder) { recorder_ = recorder; }
    FrameRecorder* recorder() const { return recorder_; }
    bool recording_outside() const { return recorder_ && step_ != Step::Game && nested_ == 0; }
    void record_outside(const Value& event) {
        if (recording_outside()) recorder_->event(static_cast<FrameRecorder::Step>(step_), event);
    }
    // While one lives, the calls made are part of the outside event that made it.
    class OutsideEvent {
    public:
        explicit OutsideEvent(World& w) : w_(w) { ++w_.nested_; }
        ~OutsideEvent() { --w_.nested_; }
        OutsideEvent(const OutsideEvent&) = delete;
        OutsideEvent& operator=(const OutsideEvent&) = delete;

    private:
        World& w_;
    };

    // Asked for many times a frame: by a slot per type first, by the type's name only once.
    template <class T>
    T& system() {
        if (T* s = find_system<T>()) return *s;
        systems_.emplace_back(std::type_index(typeid(T)), std::make_unique<T>(*this));
        T* made = static_cast<T*>(systems_.back().second.get());
        remember_system(system_slot<T>(), made);
        return *made;
    }
    template <class T>
    T* find_system() {
        const std::size_t slot = system_slot<T>();
        if (slot < system_by_slot_.size() && system_by_slot_[slot])
            return static_cast<T*>(system_by_slot_[slot]);
        for (auto& [t, s] : systems_)
            if (t == std::type_index(typeid(T))) {
                remember_system(slot, s.get());
                return static_cast<T*>(s.get());
            }
        return nullptr;
    }

    // Runs f as a call into the game: a missing reference ends it and goes to the trace.
    // `where` is text or a function that makes it.
    template <class W, class F>
    void guard(W&& where, F&& f) {
        guarded(&trace_, &log_, std::forward<W>(where), std::forward<F>(f));
    }
    // The same for a call made every frame: one fault at one place is recorded once, with a count.
    template <class W, class F>
    void guard_every_frame(W&& where, F&& f) {
        guarded(&trace_, &log_, std::forward<W>(where), std::forward<F>(f), Repeats::Counted);
    }

    // Behaviour bookkeeping.
    void behaviour_live(Behaviour& b, bool live);

private:
    // The live behaviours of one hook, grouped by class so that the calls of one class run
    // together (one call target after another is cheap; a mixed order is not). Groups run in the
    // order their class first joined; within a group, in the order its behaviours joined.
    class BehaviourList {
    public:
        explicit BehaviourList(int which) : which_(which) {}
        void add(Behaviour& b);
        void remove(Behaviour& b);
        template <class F>
        void for_each(F&& f) {
            // Sizes are read afresh: a behaviour that joins during the pass may still run in it.
            for (std::size_t g = 0; g < groups_.size(); ++g)
                for (std::size_t i = 0; i < groups_[g].items.size(); ++i)
                    if (Behaviour* b = groups_[g].items[i]) f(*b);
            compact();
        }

    private:
        struct Group {
            const TypeInfo* type;
            std::vector<Behaviour*> items;
            std::size_t holes = 0;
        };
        void compact();
        int which_;
        std::vector<Group> groups_;
        bool holes_ = false;
    };

    // By index: a system made on first use during the walk (world.system<T>() from a hook)
    // joins the end of the list instead of invalidating the walk.
    template <class F>
    void for_each_system(F&& f) {
        for (std::size_t i = 0; i < systems_.size(); ++i)
            f(*systems_[i].second);
    }
    std::unique_ptr<Scene> build(int index, std::vector<std::string>& errors);
    void install(std::unique_ptr<Scene> s);
    void unload_current();
    // Keeps the current scene, and says why the other one did not load.
    void fail_load(const std::string& scene, std::vector<std::string> errors);
    void run_starts();
    void start_services();

    // The frame's steps as recording sees them; the first three match FrameRecorder::Step.
    enum class Step { Between, Input, Ui, Game };

    WorldOptions options_;
    WorldServices services_;
    FrameRecorder* recorder_ = nullptr;
    Step step_ = Step::Between;
    int nested_ = 0;
    Clock clock_;
    Trace trace_;
    Log log_;
    Scheduler scheduler_;
    BuildList build_list_;
    MaterialLibrary materials_;
    std::unique_ptr<Scene> scene_;
    std::optional<int> pending_; // build index of the scene that replaces this one next frame
    std::shared_ptr<AsyncLoad> async_;
    int async_index_ = -1;
    std::uint64_t async_frame_ = 0;
    std::unique_ptr<Scene> async_scene_;
    std::vector<std::string> load_errors_;
    std::vector<std::function<void()>> events_;
    std::vector<std::pair<std::type_index, std::unique_ptr<System>>> systems_;
    std::vector<System*> system_by_slot_; // by system_slot<T>(); null: not looked up yet
    void remember_system(std::size_t slot, System* s) {
        if (slot >= system_by_slot_.size()) system_by_slot_.resize(slot + 1, nullptr);
        system_by_slot_[slot] = s;
    }
    BehaviourList update_{0}, late_{1};
    std::vector<Ref<Behaviour>> pending_starts_;
    Nanos frame_dt_;
    Nanos fixed_dt_;
    Nanos fixed_accum_ = 0;
    std::shared_ptr<PreferenceStore> prefs_;
    std::shared_ptr<AdService> ads_;
    bool ads_made_ = false;
    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<Device> device_;
};

} // namespace engine
