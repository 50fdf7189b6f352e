/*
 * Plays a list of levels through the game's own screens, pressing buttons as a player would and
 * letting the autopilot drive the bus, then returns an outcome for each level. run() steps the
 * world frame by frame; note() reads the frame's trace events, arrived() reacts to a scene change,
 * and look() hands control to the handler of the current phase at a fixed interval. A level goes
 * from Hub through Loading and Level to Leaving, then back to the hub or straight into the next
 * level. The handlers share at_, the index of the level in hand, and since_, the start of the
 * current wait, so whoever moves on to another level or wait must update them. Failures are
 * written into the level's result and the run goes on, while stop_run() ends it early.
 */
#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>

#include "game/autoplay/screen.h"
#include "game/level/game_manager.h"
#include "game/level/level_plan.h"
#include "game/level_index.h"
#include "game/menus/level_selection.h"
#include "platform/automation/recording.h"
#include "platform/core/json_bridge.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/preferences.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/autopilot.h"

namespace game {

namespace {

using engine::Object;
using engine::Ref;
using WallClock = std::chrono::steady_clock;

// The panel indices agree with what step() reads: Pannels[0] is treated as the failure panel and
// Pannels[1] as the pause panel. If the game reorders that list, both places have to change.
constexpr const char* kWatch = R"([
    {"what": "level", "static": "LevelSelection.LevelNo"},
    {"what": "failure panel", "ref": "GameManager.Pannels[0]"},
    {"what": "pause panel", "ref": "GameManager.Pannels[1]"},
    {"what": "complete panel", "ref": "GameManager.compenel"},
    {"what": "loading overlay", "ref": "GameManager.loading"},
    {"what": "driving controls", "ref": "GameManager.uiHide"},
    {"what": "story scene", "ref": "GameManager.skip[*]"}])";

constexpr const char* kHub = "mainmenu";

// How often autoplay looks at the screen and acts, in seconds of game time: about as often as a
// quick player, and rarely enough to cost nothing beside the frames.
constexpr double kLookEvery = 0.1;
constexpr double kStartUpLimit = 60; // start-up screen to hub
constexpr double kHubLimit = 30;     // at the hub, to find and press one level button
constexpr double kLoadLimit = 30;    // level button to gameplay scene
constexpr double kLeaveLimit = 30;   // a finished level to the next screen
constexpr double kSettle = 1;        // a level runs this long before its engine is started
constexpr double kPressAgain = 1;    // the same kind of button is pressed again no sooner

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A reference that resolves to null counts as not shown, so callers can pass fields that were
// never assigned or whose object is gone.
bool shown(const Ref<Object>& o) {
    const Object* p = o.get();
    return p && p->active_in_hierarchy();
}
// An index past the end also reads as not shown, so a scene with fewer panels needs no separate
// check.
bool shown_at(const engine::Refs<Object>& list, std::size_t i) {
    return i < list.size() && shown(list.items()[i]);
}

// A stop of the level: a tagged zone where the bus halts for riders.
struct Stop {
    Ref<Object> zone;
    Ref<engine::Collider> box;
    std::string tag;
    // Latched by count_stops() once the zone has been seen active, so that a "Drop" zone that
    // starts hidden is not mistaken for one that has already hidden itself.
    bool was_shown = false;
    bool done = false;
};

bool stop_tag(const std::string& tag) {
    return tag == "Pick" || tag == "Pick_second" || tag == "Drop";
}

// A phase machine driven from run(). levels_ and results_ run in parallel and at_ indexes both.
// Once at_ reaches their size no level is left, and the next look at the hub writes the report and
// ends the run. The settings and streams are held by reference or pointer, so they must outlive
// the object.
class Autoplay {
public:
    Autoplay(engine::World& world, const AutoplaySettings& settings, std::ostream& log, std::ostream* trace)
        : w_(world), o_(settings), levels_(settings.levels), log_(log), trace_(trace) {
        // One result per requested level, in the same order, exists from the start, so levels that
        // are never reached still appear in the report.
        for (int l : levels_)
            results_.push_back({.level = l});
    }

    AutoplayReport run();

private:
    enum class Phase { StartUp, Hub, Loading, Level, Leaving, Done };

    double now() const { return w_.clock().real_time(); }
    LevelResult* current() { return at_ < results_.size() ? &results_[at_] : nullptr; }

    void frame();
    void note(const engine::TraceEvent& e);
    void arrived(const std::string& scene);
    void look();
    void at_hub();
    void loading();
    void begin_level();
    void in_level();
    void leaving();

    void press(const Screen::Press& p) { screen_.press(w_, p); }
    // Ends the current level with this outcome; the next look leaves it.
    void finish(LevelResult::Outcome outcome, std::string why);
    // Ends the run here: what was not played says why.
    void stop_run(const std::string& why);
    void progress(const std::string& step, const std::string& detail);
    std::string step(std::string& detail) const;
    std::string failure_reason() const;
    void count_stops();
    void collect_stops(int index);
    void hub_report();

    engine::World& w_;
    const AutoplaySettings& o_;
    std::vector<int> levels_;
    std::ostream& log_;
    std::ostream* trace_;
    std::vector<LevelResult> results_;
    std::size_t at_ = 0; // index into levels_ of the level being played or chosen next

    Phase phase_ = Phase::StartUp;
    std::optional<std::string> arrived_; // a scene became current in the last frame
    std::string load_failed_;
    // last_press_ starts far in the past so that the first press is not held back by kPressAgain.
    double next_look_ = 0, since_ = 0, level_since_ = 0, last_press_ = -1e9;
    WallClock::time_point wall_start_, level_wall_;

    Screen screen_;
    // Handles: a level script or a scene change may take either away between two looks.
    Ref<game::GameManager> gm_;
    Ref<engine::Autopilot> pilot_;
    std::vector<Stop> stops_;
    std::set<const engine::Button*> skipped_;
    // decided_ means the current level has its outcome, and later events no longer change it.
    // go_next_ means the level is to be left by "next" rather than "home". paused_to_leave_ limits
    // the "pause" press to one per level. begin_level() clears all three.
    bool decided_ = false, go_next_ = false, paused_to_leave_ = false;
    std::string last_step_;
    // This text stays in the report when the run stops before hub_report() can replace it.
    std::string hub_line_ = "hub after the run: not reached";
    std::string fatal_;
    int printed_missing_ = 0;
    // Missing references and voice lines while the scene that just arrived loaded.
    int arriving_missing_ = 0, arriving_voices_ = 0;
};

void Autoplay::frame() {
    w_.frame();
    // The trace is read and emptied every frame, so that a long run keeps its memory flat.
    auto& t = w_.trace();
    for (std::size_t i = 0; i < t.size(); ++i)
        note(t.events()[i]);
    t.clear();
    // Sleeps until an absolute time, the wall-clock start plus the game clock, rather than for a
    // frame's length, so the delays of single frames do not add up. A frame that is already late
    // does not sleep at all.
    if (o_.real_time)
        std::this_thread::sleep_until(wall_start_ + std::chrono::nanoseconds(w_.clock().real_nanos()));
}

void Autoplay::note(const engine::TraceEvent& e) {
    if (trace_) *trace_ << engine::to_json(e.to_value()) << '\n';
    // From here until run() takes arrived_ after this frame, voice lines and missing references
    // are counted as belonging to the arriving scene. begin_level() later adds these counts to the
    // new level. If two scenes load in one frame, the last one wins.
    if (e.kind == "scene_load") {
        if (const engine::Value* s = e.data.find("scene")) arrived_ = s->as_string();
        arriving_missing_ = arriving_voices_ = 0;
    } else if (e.kind == "scene_load_failed") {
        const engine::Value* s = e.data.find("scene");
        const engine::Value* errors = e.data.find("errors");
        // Only the first error is kept, as the reason shown to the user. loading() and the
        // start-up timeout read this text, and at_hub() clears it when it presses a level button.
        load_failed_ = (s ? s->as_string() : std::string("a scene")) + " did not load";
        if (errors && errors->size() > 0) load_failed_ += ": " + errors->items()[0].as_string();
    } else if (e.kind == "sound") {
        const engine::Value* clip = e.data.find("clip");
        if (!clip || !clip->is_string() || !voice_line(clip->as_string())) return;
        if (arrived_)
            ++arriving_voices_;
        else if (phase_ == Phase::Level && !decided_)
            ++current()->voices;
    } else if (e.kind == "aborted") {
        const engine::Value* missing = e.data.find("missing_reference");
        if (!missing || !missing->is_bool() || !missing->as_bool()) return;
        const engine::Value* where = e.data.find("where");
        const engine::Value* error = e.data.find("error");
        // What the scene does as it loads belongs to what comes next, not to what was before.
        bool in_level = !arrived_ && phase_ == Phase::Level && current();
        std::string place = in_level ? "level " + std::to_string(current()->level)
                                     : std::string(w_.scene() ? w_.scene()->name() : "no scene");
        if (in_level) ++current()->missing;
        if (arrived_) ++arriving_missing_;
        // The first few in full; a fault that repeats every frame would drown the output.
        if (++printed_missing_ <= 20)
            log_ << "  ! " << place << ": a missing reference ended "
                 << (where && where->is_string() ? where->as_string() : "a call") << ": "
                 << (error && error->is_string() ? error->as_string() : "") << '\n';
    }
}

AutoplayReport Autoplay::run() {
    wall_start_ = WallClock::now();
    w_.load_scene(0);
    // A last guard against a hang: every phase has its own limit well inside this.
    double cap = kStartUpLimit + static_cast<double>(levels_.size()) *
                                     (o_.level_limit + kHubLimit + kLoadLimit + kLeaveLimit + 10);
    while (phase_ != Phase::Done) {
        frame();
        if (arrived_) {
            // Copied out before the reset, because arrived() needs the name after arrived_ has
            // been emptied. Emptying it also ends the span in which events count for the arriving
            // scene.
            std::string scene = *arrived_;
            arrived_.reset();
            arrived(scene);
        }
        // Looking comes after arrived(), so a handler never works with the phase and button scan
        // of the scene before.
        if (now() >= next_look_) {
            next_look_ = now() + kLookEvery;
            look();
        }
        if (now() > cap && phase_ != Phase::Done)
            stop_run("the run took longer than " + fixed(cap, 0) + " s");
    }
    return {results_, hub_line_, fatal_};
}

// A level under way without an outcome becomes Failed with this reason. An outcome that is already
// decided stays, and levels still marked NotPlayed say that the run stopped, including one that
// was chosen but had not finished loading.
void Autoplay::stop_run(const std::string& why) {
    if (LevelResult* r = current(); r && (phase_ == Phase::Level || phase_ == Phase::Leaving) && !decided_) {
        r->outcome = LevelResult::Outcome::Failed;
        r->why = why;
    }
    for (auto& r : results_)
        if (r.outcome == LevelResult::Outcome::NotPlayed) r.why = "not played: the run stopped";
    fatal_ = why;
    phase_ = Phase::Done;
}

void Autoplay::arrived(const std::string& scene) {
    // The buttons belong to the scene, so they are scanned again before any handler searches them.
    screen_.scan(*w_.scene());
    since_ = now();
    if (scene == kHub) {
        // Coming back to the hub in the middle of a level fails that level. finish() sets the
        // phase to Leaving, so the next check then moves at_ on, just as it does for a level that
        // was left normally. The order of these two checks matters.
        if (phase_ == Phase::Level && !decided_)
            finish(LevelResult::Outcome::Failed, "the game went back to the hub");
        if (phase_ == Phase::Leaving) ++at_;
        gm_ = {};
        pilot_ = {};
        phase_ = Phase::Hub;
        return;
    }
    // The gameplay scene is expected only after a level button or after "next". In any other phase
    // it ends the run through stop_run() below, since it would be a level nobody asked for.
    if (scene == kGameplayScene && (phase_ == Phase::Loading || (phase_ == Phase::Leaving && go_next_))) {
        begin_level();
        return;
    }
    // Scene 0 is the start-up screen that run() loaded itself, so its arrival only restarts the
    // start-up limit.
    if (phase_ == Phase::StartUp && w_.scene()->build_index() == 0) return;
    stop_run("the game went to the screen \"" + scene + "\"");
}

void Autoplay::look() {
    // Refreshes the view of the screen first, because the handlers below decide by what it holds.
    screen_.look(w_);
    switch (phase_) {
    case Phase::StartUp:
        if (now() - since_ > kStartUpLimit)
            stop_run("the start-up screen did not lead to the hub within " + fixed(kStartUpLimit, 0) + " s" +
                     (load_failed_.empty() ? "" : " (" + load_failed_ + ")"));
        break;
    case Phase::Hub:
        at_hub();
        break;
    case Phase::Loading:
        loading();
        break;
    case Phase::Level:
        in_level();
        break;
    case Phase::Leaving:
        leaving();
        break;
    case Phase::Done:
        break;
    }
}

void Autoplay::at_hub() {
    if (at_ >= levels_.size()) {
        hub_report();
        phase_ = Phase::Done;
        return;
    }
    LevelResult& r = results_[at_];
    // Fails this level without leaving the hub. The next look tries the following level, and
    // resetting since_ gives that one its own full kHubLimit.
    auto skip = [&](std::string why) {
        r.outcome = LevelResult::Outcome::Failed;
        r.why = std::move(why);
        log_ << "level " << r.level << ": " << r.result() << '\n';
        ++at_;
        since_ = now();
    };
    // Buttons are bound to the zero-based index, so level 5 is looked up as SelectLevel(4).
    const Screen::Press* button = screen_.find("LevelSelection", "SelectLevel", r.level - 1);
    if (!button)
        return skip("the hub has no button bound to SelectLevel(" + std::to_string(r.level - 1) + ")");
    // A locked button fails at once instead of using up the time limit, since waiting at the hub
    // does not complete the level before it.
    if (!button->button->interactable)
        return skip(
            "its button on the hub is locked (not interactable: the level before it is not completed)");
    if (now() - since_ > kHubLimit)
        return skip("its button on the hub could not be pressed within " + fixed(kHubLimit, 0) + " s");
    if (screen_.can_press(*button)) {
        log_ << "hub " << fixed(now(), 1) << " s: level " << r.level << std::endl;
        press(*button);
        phase_ = Phase::Loading;
        since_ = now();
        load_failed_.clear();
        return;
    }
    // The level buttons sit on a panel behind the hub's own menu: open it as a player does.
    if (now() - last_press_ < kPressAgain) return;
    // Takes the first of these that can be pressed now and waits for a later look to see the
    // effect. since_ is not reset, so all the presses for one level share a single kHubLimit.
    for (const char* op : {"career_mode", "ModeWait", "play"})
        if (const Screen::Press* nav = screen_.pressable("LevelSelection", op)) {
            press(*nav);
            last_press_ = now();
            return;
        }
}

// Waits for arrived() to switch to the level and acts only on failure. A reported load error fails
// the level right away, while silence fails it after kLoadLimit. In both cases the phase returns
// to Hub without a scene change, so the following level is chosen from the buttons already
// scanned.
void Autoplay::loading() {
    LevelResult& r = results_[at_];
    std::string why;
    if (!load_failed_.empty())
        why = load_failed_;
    else if (now() - since_ > kLoadLimit)
        why = std::string(kGameplayScene) + " did not load within " + fixed(kLoadLimit, 0) +
              " s of the level button";
    if (why.empty()) return;
    r.outcome = LevelResult::Outcome::Failed;
    r.why = why;
    log_ << "level " << r.level << ": " << r.result() << '\n';
    ++at_;
    phase_ = Phase::Hub;
    since_ = now();
}

// Sets up the state for a freshly loaded level and finds its manager, bus, autopilot and route.
// Each missing piece ends the level through finish(), which needs level_since_ and level_wall_ to
// be set first. The handles are emptied early so that a failed setup leaves none from the level
// before.
void Autoplay::begin_level() {
    if (phase_ == Phase::Leaving) ++at_; // "next" led here
    phase_ = Phase::Level;
    decided_ = go_next_ = paused_to_leave_ = false;
    skipped_.clear();
    stops_.clear();
    last_step_.clear();
    level_since_ = since_ = now();
    level_wall_ = WallClock::now();
    gm_ = {};
    pilot_ = {};
    LevelResult& r = results_[at_];
    // Added before the checks, so that faults during loading are counted even when the level fails
    // to start.
    r.missing += arriving_missing_;
    r.voices += arriving_voices_;
    int index = game::LevelSelection::LevelNo;
    // LevelNo is zero-based: with 4 requested it must be 3, and a value of 4 is reported as "the
    // game started level 5".
    if (index != r.level - 1)
        return finish(LevelResult::Outcome::Failed, "the game started level " + std::to_string(index + 1));
    game::GameManager* gm = game::GameManager::Instance.get();
    // Instance is static and may still name a manager from another scene, so its scene is compared
    // with the current one.
    if (!gm || &gm->object().scene() != w_.scene())
        return finish(LevelResult::Outcome::Failed, std::string(kGameplayScene) + " has no live GameManager");
    gm_ = gm;
    Object* bus = gm->Player.get();
    if (!bus) return finish(LevelResult::Outcome::Failed, "GameManager.Player names no bus");
    auto pilot = bus->get_component<engine::Autopilot>();
    if (!pilot) return finish(LevelResult::Outcome::Failed, "the bus " + bus->path() + " has no Autopilot");
    Object* root =
        static_cast<std::size_t>(index) < gm->Levels.size() ? gm->Levels.items()[index].get() : nullptr;
    if (!root)
        return finish(LevelResult::Outcome::Failed,
                      "GameManager.Levels[" + std::to_string(index) + "] is missing");
    Object* route = root->find_child("Route");
    if (!route) return finish(LevelResult::Outcome::Failed, "no Route under " + root->path());
    if (route->child_count() == 0)
        return finish(LevelResult::Outcome::Failed, route->path() + " has no waypoints");
    pilot_ = pilot;
    // As recorded changes from outside the game, so that a replay points the autopilot the same way.
    engine::set_from_outside(
        w_, *pilot_,
        engine::Value::object().set("path", route->path()).set("hold", false).set("enabled", true));
    // Must follow the change above, because collect_stops() reads the route through pilot_->path.
    collect_stops(index);
    r.stops = static_cast<int>(stops_.size());
}

// The stop zones of the level: those under its root, and scene-level ones its route runs through
// (shared stops); never those under another level's root.
void Autoplay::collect_stops(int index) {
    const Object* root = gm_->Levels.items()[static_cast<std::size_t>(index)].get();
    std::vector<const Object*> roots;
    for (auto& l : gm_->Levels)
        if (l) roots.push_back(l.get());
    const Object& route = *pilot_->path;
    // The line starts at the bus, so a stop between its starting place and the first waypoint is
    // found too.
    std::vector<engine::Vec3> line{gm_->Player->position()};
    for (const Object* c : route.children())
        line.push_back(c->position());
    // Samples each stretch in steps of a fiftieth and tests the points in the zone's own frame.
    // Height is ignored, and a margin of 1 unit is allowed on each side. For example, a box 4 wide
    // with scale 2 has a half width of 4, so points up to 5 from its centre match. On a stretch of
    // 100 units the samples lie 2 apart, so a narrow zone on a very long stretch could fall
    // between them.
    auto on_route = [&](const Object& zone, const engine::Collider& box) {
        engine::Vec3 half =
            engine::Vec3{box.size().x * zone.lossy_scale().x, 0, box.size().z * zone.lossy_scale().z} * 0.5;
        engine::Quat inv = zone.rotation().conjugate();
        engine::Vec3 centre = zone.position() + zone.rotation() * box.center();
        for (std::size_t i = 1; i < line.size(); ++i)
            for (double f = 0; f <= 1; f += 0.02) {
                engine::Vec3 p = line[i - 1] + (line[i] - line[i - 1]) * f;
                engine::Vec3 l = inv * (p - centre);
                if (std::abs(l.x) <= half.x + 1 && std::abs(l.z) <= half.z + 1) return true;
            }
        return false;
    };
    std::vector<Object*> todo(w_.scene()->roots().begin(), w_.scene()->roots().end());
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        // Another level's root is dropped before its children are queued, which leaves out its
        // whole subtree. This level's own root is in the same list and has to be exempted.
        bool other_level = std::find(roots.begin(), roots.end(), o) != roots.end() && o != root;
        if (other_level) continue;
        for (Object* c : o->children())
            todo.push_back(c);
        if (!stop_tag(o->tag())) continue;
        auto box = o->get_component<engine::Collider>();
        if (!box) continue;
        bool in_level = false;
        for (const Object* a = o; a; a = a->parent())
            in_level = in_level || a == root;
        if (!in_level && !on_route(*o, *box)) continue;
        // Zones that are inactive now are collected as well; their starting state goes into
        // was_shown.
        stops_.push_back({*o, box, o->tag(), o->active_self()});
    }
}

// A stop is done once its zone has reacted to the bus: a "Pick" zone turns its box off, a
// "Pick_second" zone is destroyed, a "Drop" zone hides itself.
void Autoplay::count_stops() {
    int done = 0;
    for (auto& s : stops_) {
        // Done is permanent: a zone that is shown again, or whose box is turned back on, does not
        // lower the count.
        if (!s.done) {
            const Object* z = s.zone.get();
            if (s.tag == "Pick")
                s.done = !z || (s.box && !s.box->enabled());
            else if (s.tag == "Pick_second")
                s.done = !z || z->destroy_pending();
            else
                s.done = !z || (s.was_shown && !z->active_self());
            if (z && z->active_self()) s.was_shown = true;
        }
        done += s.done;
    }
    results_[at_].stops_done = done;
}

// Names what the level is doing now; the first match wins, so the panels come before stories,
// stops and driving. The returned text must stay the same while nothing important changes, because
// in_level() logs whenever it differs. Waypoint numbers therefore go into detail. gm_ and pilot_
// must be alive, which in_level() checks beforehand.
std::string Autoplay::step(std::string& detail) const {
    detail.clear();
    const game::GameManager& gm = *gm_;
    if (shown(gm.compenel)) return "complete panel";
    if (shown_at(gm.Pannels, 0)) return "failure panel";
    if (shown_at(gm.Pannels, 1)) return "pause panel";
    if (shown(gm.loading)) return "completing: loading overlay";
    const std::string& zone = pilot_->last_zone();
    const std::string& tag = pilot_->last_zone_tag();
    // A stop's door camera is above the driving camera too, but it is the stop, not a story.
    bool at_stop = !shown(gm.uiHide) && (tag == "Pick" || tag == "Pick_second" || tag == "Drop");
    if ((screen_.story_view() && !at_stop) || screen_.pressable("GameManager", "Skip_Cutscene_*"))
        return results_[at_].level == 1 ? "opening" : "story scene";
    if (screen_.pressable("GameManager", "engine")) return "engine start";
    std::string after = zone.empty() ? "" : " after " + zone;
    if (!shown(gm.uiHide)) {
        if (tag == "Pick") return "boarding at " + zone;
        if (tag == "Pick_second") return "second boarding at " + zone;
        if (tag == "Drop") return "drop-off at " + zone;
        if (tag == "EmergStop") return "students crossing at " + zone;
        if (tag == "Complete") return "completing at the goal " + zone;
        return "controls hidden" + after;
    }
    if (tag == "Complete") return "completing at the goal " + zone;
    if (tag == "Water") return "in the water " + zone;
    int n = pilot_->waypoint_count();
    if (pilot_->finished())
        return "route ended at waypoint " + std::to_string(n) + "/" + std::to_string(n) + after;
    // next_waypoint() counts from zero, so 0 of 12 is written as "waypoint 1/12".
    detail = "waypoint " + std::to_string(pilot_->next_waypoint() + 1) + "/" + std::to_string(n);
    return "driving" + after;
}

// A hit on an obstacle is named before water, and without either the last zone entered is given as
// a hint to the place. The pilot is checked because its reference may be empty.
std::string Autoplay::failure_reason() const {
    if (pilot_ && pilot_->last_hit_tag() == "Fail") return "the bus hit the obstacle " + pilot_->last_hit();
    if (pilot_ && pilot_->last_zone_tag() == "Water")
        return "the bus drove into the water " + pilot_->last_zone();
    return "the failure panel showed" +
           (pilot_ && !pilot_->last_zone().empty() ? " after " + pilot_->last_zone() : "");
}

void Autoplay::progress(const std::string& step, const std::string& detail) {
    const LevelResult& r = results_[at_];
    // std::endl flushes each step, so someone following the log sees it at once.
    log_ << "level " << r.level << (r.level < 10 ? " " : "") << "  " << fixed(now() - level_since_, 1)
         << " s  stops " << r.stops_done << "/" << r.stops << "  " << step
         << (detail.empty() ? "" : " (" + detail + ")") << std::endl;
}

void Autoplay::finish(LevelResult::Outcome outcome, std::string why) {
    LevelResult& r = results_[at_];
    r.outcome = outcome;
    r.why = std::move(why);
    r.game_time = now() - level_since_;
    r.real_time = std::chrono::duration<double>(WallClock::now() - level_wall_).count();
    decided_ = true;
    // On to the next level directly when it is the one that follows, and home otherwise. After
    // the last level, "next" leads home too.
    bool last = at_ + 1 >= levels_.size();
    go_next_ = outcome == LevelResult::Outcome::Completed &&
               (last ? r.level == kLevelCount : levels_[at_ + 1] == r.level + 1);
    phase_ = Phase::Leaving;
    since_ = now();
    // A completed level needs no line here, since in_level() has already logged the "complete
    // panel" step.
    if (outcome != LevelResult::Outcome::Completed) log_ << "level " << r.level << ": " << r.result() << '\n';
}

void Autoplay::in_level() {
    LevelResult& r = results_[at_];
    if (!gm_ || !pilot_)
        return finish(LevelResult::Outcome::Failed,
                      "the level's GameManager or the bus's Autopilot went away");
    // Counted before step() and progress(), so that the logged line carries the current number of
    // stops.
    count_stops();
    std::string detail, s = step(detail);
    if (s != last_step_) {
        progress(s, detail);
        last_step_ = s;
    }
    int index = r.level - 1;
    // The complete panel is tested before the failure panel and the time limit, so a level that
    // finishes on its last look is not reported as timed out. The panel alone is not enough: the
    // saved flag must be set too, and for level 5 that is index 4.
    if (shown(gm_->compenel)) {
        if (engine::is_flag_set(w_.prefs().get(engine::indexed_key("Level", index))))
            return finish(LevelResult::Outcome::Completed, "");
        return finish(LevelResult::Outcome::Failed,
                      "the complete panel showed but Level" + std::to_string(index) + " was not saved");
    }
    if (shown_at(gm_->Pannels, 0)) return finish(LevelResult::Outcome::Failed, failure_reason());
    if (now() - level_since_ > o_.level_limit)
        return finish(LevelResult::Outcome::TimedOut,
                      fixed(o_.level_limit, 0) + " s at: " + s + (detail.empty() ? "" : " (" + detail + ")"));

    bool story = screen_.story_view();
    // A player does not drive while the view is a story shot.
    if (pilot_->hold != story)
        engine::set_from_outside(w_, *pilot_, engine::Value::object().set("hold", story));
    if (o_.skip_stories)
        for (std::size_t i : screen_.bound("GameManager", "Skip_Cutscene_*"))
            if (const Screen::Press& p = screen_.buttons()[i];
                screen_.can_press(p) && skipped_.insert(p.button.get()).second)
                press(p);
    // Besides the settling time this waits out kPressAgain, so a button that stays up is pressed
    // again only after a second.
    if (const Screen::Press* engine_start = screen_.pressable("GameManager", "engine");
        engine_start && !story && now() - level_since_ >= kSettle && now() - last_press_ >= kPressAgain) {
        press(*engine_start);
        last_press_ = now();
    }
}

// Off a finished level: "next" on the complete panel, else "home" on whichever panel shows one,
// else "pause" first to get to a panel that does.
void Autoplay::leaving() {
    // since_ was set by finish() and is not reset by the presses below, so all attempts to leave
    // share one limit. The level number is read before at_ moves on, so that the message names the
    // right level.
    if (now() - since_ > kLeaveLimit) {
        std::string level = std::to_string(results_[at_].level);
        ++at_;
        return stop_run("could not leave level " + level +
                        ": no next, home or pause button could be pressed");
    }
    if (now() - last_press_ < kPressAgain) return;
    if (go_next_) {
        if (const Screen::Press* next = screen_.pressable("GameManager", "next")) {
            press(*next);
            last_press_ = now();
            return;
        }
        if (now() - since_ < 2) return; // the panel's buttons may show a moment later
        // Giving up on "next" falls through to "home" in this same look. It also means that
        // arrived() no longer accepts a gameplay scene as the next level.
        go_next_ = false;
    }
    if (const Screen::Press* home = screen_.pressable("GameManager", "home")) {
        press(*home);
        last_press_ = now();
        return;
    }
    // Pressed once only, after which later looks search for a "home" button on the panel it opens.
    if (!paused_to_leave_)
        if (const Screen::Press* pause = screen_.pressable("GameManager", "pause")) {
            press(*pause);
            last_press_ = now();
            paused_to_leave_ = true;
        }
}

void Autoplay::hub_report() {
    std::vector<int> open, locked;
    for (int l = 1; l <= kLevelCount; ++l) {
        const Screen::Press* b = screen_.find("LevelSelection", "SelectLevel", l - 1);
        // Levels without a button on the hub appear in neither list.
        if (!b) continue;
        (b->button->interactable ? open : locked).push_back(l);
    }
    hub_line_ =
        "hub after the run: level buttons unlocked: " + level_list(open) + "; locked: " + level_list(locked);
}

} // namespace

std::string LevelResult::result() const {
    switch (outcome) {
    case Outcome::Completed:
        return "completed";
    case Outcome::Failed:
        return "failed: " + why;
    case Outcome::TimedOut:
        return "timed out after " + why;
    case Outcome::NotPlayed:
        // The reason already begins with "not played", so it is returned below without a prefix.
        break;
    }
    return why;
}

AutoplayReport autoplay(engine::World& world, const AutoplaySettings& settings, std::ostream& log,
                        std::ostream* trace) {
    return Autoplay(world, settings, log, trace).run();
}

engine::Value autoplay_watch() {
    return engine::parse_json(kWatch);
}

bool voice_line(const std::string& clip) {
    // rfind with position 0 can match only at the start of the name, which makes this a prefix
    // test that does not search the rest.
    for (const char* prefix : {"voice_", "story_", "child_level", "ducks_level"})
        if (clip.rfind(prefix, 0) == 0) return true;
    return false;
}

// Joins runs of consecutive numbers: 1, 2, 3, 5 becomes "1-3, 5". The order is kept as given, so
// an unsorted list such as 3, 1 gives "3, 1", and an empty one gives "none".
std::string level_list(const std::vector<int>& levels) {
    std::string out;
    for (std::size_t i = 0; i < levels.size();) {
        std::size_t j = i;
        while (j + 1 < levels.size() && levels[j + 1] == levels[j] + 1)
            ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(levels[i]);
        if (j > i)
            out.append(1, '-').append(
                std::to_string(levels[j])); // "-" + s: a false -Wrestrict of GCC 12 at -O3
        i = j + 1;
    }
    return out.empty() ? "none" : out;
}

} // namespace game
