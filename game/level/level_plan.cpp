/*
 * Reads a level's layout from the built scene without changing it. level_plan finds the scene's
 * GameManager, takes the level's root from Levels and its start from strtpos, and works out which
 * region along x the level occupies. Markers are gathered last, because in_level needs both the
 * region and the other levels' roots. The remaining functions give a map its colours and recognise
 * checkpoints and guide arrows by the components they carry.
 */
#include "game/level/level_plan.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "game/bus/checkpoint.h"
#include "game/bus/moving_arrows.h"
#include "game/level/game_manager.h"
#include "platform/core/scene.h"

namespace game {

namespace {

using engine::Object;

constexpr double kRegion = 2000; // metres between the levels' regions along x

// The first GameManager of the scene, in the order a depth-first walk from the last root meets it.
const GameManager* find_manager(const engine::Scene& scene) {
    // Used as a stack: the last root, and then the last child of each object, is looked at first,
    // which decides the winner if several objects carry a GameManager.
    std::vector<Object*> todo(scene.roots().begin(), scene.roots().end());
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        todo.insert(todo.end(), o->children().begin(), o->children().end());
        if (auto gm = o->get_component<GameManager>()) return gm.get();
    }
    return nullptr;
}

// An object counts as under itself, and a null object is under nothing.
bool under(const Object* o, const Object* r) {
    for (; o; o = o->parent())
        if (o == r) return true;
    return false;
}

} // namespace

bool LevelPlan::in_region(double x) const {
    // The comparison is strict, so a point exactly 1000 m from the middle lies in neither
    // neighbouring region.
    return std::abs(x - region_x) < kRegion / 2;
}

bool LevelPlan::in_level(const Object& o) const {
    if (!in_region(o.position().x)) return false;
    // An object under another level's root still belongs here if it is also under this one's, as
    // when one root is nested in the other.
    for (const Object* r : other_roots_)
        if (under(&o, r) && !under(&o, root)) return false;
    return true;
}

int level_count(const engine::Scene& scene) {
    const GameManager* gm = find_manager(scene);
    return gm ? gm->Levels.length() : -1;
}

// The plan holds plain pointers into the scene, so the scene must outlive it.
LevelPlan level_plan(const engine::Scene& scene, int level) {
    const GameManager* gm = find_manager(scene);
    if (!gm || level < 1 || level > gm->Levels.length())
        throw std::runtime_error("there is no level " + std::to_string(level));
    std::size_t li = static_cast<std::size_t>(level - 1);
    LevelPlan plan;
    plan.manager = &gm->object();
    plan.root = gm->Levels.items()[li].get();
    const Object* start = li < gm->strtpos.size() ? gm->strtpos.items()[li].get() : nullptr;
    if (!plan.root) throw std::runtime_error("Levels[" + std::to_string(li) + "] names no object");
    // Snaps to the nearest multiple of kRegion: a start at x = 3900 gives 1.95, rounded to 2, so
    // the middle is 4000 and the region spans 3000 to 5000. Without a start the root's position
    // decides.
    plan.region_x = std::round((start ? start->position().x : plan.root->position().x) / kRegion) * kRegion;
    // Empty entries are skipped, and so is a repeat of this level's own root.
    for (auto& l : gm->Levels)
        if (const Object* o = l.get(); o && o != plan.root) plan.other_roots_.push_back(o);
    plan.route = plan.root->find_child("Route");
    // dummy_pos is shared by index between levels; of the starts only this level's.
    auto markers = [&](const engine::Refs<Object>& list, const char* name, const char* colour,
                       bool only_this) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The index is tested here rather than narrowing the loop, so that the label keeps the
            // marker's place in its list.
            if (only_this && i != li) continue;
            const Object* m = list.items()[i].get();
            if (!m || !plan.in_level(*m)) continue;
            plan.markers.push_back({std::string(name) + "[" + std::to_string(i) + "]", m, colour});
        }
    };
    markers(gm->dummy_pos, "dummy_pos", "#6a1b9a", false);
    markers(gm->strtpos, "strtpos", "#000000", true);
    return plan;
}

std::string tag_colour(const std::string& tag) {
    static const std::map<std::string, std::string> colours{
        {"Pick", "#2e7d32"},      {"Pick_second", "#66bb6a"}, {"Drop", "#1565c0"},   {"Complete", "#f9a825"},
        {"stopvoice", "#8e24aa"}, {"StartAI", "#ef6c00"},     {"StopAI", "#d84315"}, {"EmergStop", "#c62828"},
        {"Water", "#0288d1"},     {"Fail", "#b71c1c"},        {"barier", "#6d4c41"}, {"cutscene", "#00838f"}};
    auto it = colours.find(tag);
    return it == colours.end() ? "#757575" : it->second;
}

const std::vector<std::pair<std::string, std::string>>& ground_looks() {
    // Water, pavements, roads, crossings: in the order they are drawn.
    static const std::vector<std::pair<std::string, std::string>> looks{
        {"water", "#4fc3f7"}, {"pavement", "#c9c6bd"}, {"road", "#555b61"}, {"zebra", "#eeeeee"}};
    return looks;
}

bool is_checkpoint(const Object& o) {
    return bool(o.get_component<Checkpoint>());
}

bool is_guide_arrows(const Object& o) {
    return bool(o.get_component<MovingArrows>());
}

} // namespace game
