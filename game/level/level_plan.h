#pragma once
// A level of the gameplay scene as its content lays it out, read from the built scene before any
// script runs: its root, its start and route, the markers the scripts place the bus on, and how a
// map of it tells the game's zones and ground apart. `busgame map` draws it.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace game {

inline constexpr const char* kGameplayScene = "scene_day";

struct LevelPlan {
    struct Marker {
        std::string label; // "dummy_pos[3]"
        const engine::Object* at = nullptr;
        std::string colour;
    };
    const engine::Object* manager = nullptr; // the object that carries the GameManager
    const engine::Object* root = nullptr;    // Levels[level index]
    const engine::Object* route = nullptr;   // the autopilot's waypoints under the root, or null
    std::vector<Marker> markers;             // those in the level's region
    double region_x = 0;                     // the middle of the level's region along x

    // Whether a point along x lies in the level's region (levels that share a region share it).
    bool in_region(double x) const;
    // In the region and not part of another level's root.
    bool in_level(const engine::Object& o) const;

private:
    friend LevelPlan level_plan(const engine::Scene& scene, int level);
    std::vector<const engine::Object*> other_roots_;
};

// How many levels the scene's GameManager has; -1 when it has none.
int level_count(const engine::Scene& scene);
// Level `level` (1 to level_count). Throws std::runtime_error with the line to show.
LevelPlan level_plan(const engine::Scene& scene, int level);

// The colour a map gives a tag the game compares; grey for any other.
std::string tag_colour(const std::string& tag);
// The ground a map draws first, material by material, with its fill.
const std::vector<std::pair<std::string, std::string>>& ground_looks();
bool is_checkpoint(const engine::Object& o);
bool is_guide_arrows(const engine::Object& o);

} // namespace game
