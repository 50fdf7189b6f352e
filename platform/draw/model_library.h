#pragma once
// The models a frame draws, read from assets/models/ the first time one is asked for and kept;
// and the clip each figure plays, worked out from how its object moves. Plain C++ (no GL): the
// window's renderer uploads what this reads; headless runs never make one, so never parse a file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/gltf.h"

namespace engine {

class Log;
class Model;

// Geometry as the renderer uploads it: per vertex its position, normal, texture coordinates,
// joints, weights, colour (linear rgb, and the index of its material in w) and glow (rgb, and
// in w the surface texture's layer + 1 plus 16 for a glow that shows only at night).
struct ModelBatch {
    static constexpr int kFloats = 24;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    int node = -1;         // drawn at this node's transform; -1: baked into the root's frame
    bool skinned = false;  // the node's skin moves it
    bool blend = false;    // see-through: drawn after the solids, far to near
    bool switched = false; // a lamp the game switches: dark unless its node is lit
    bool textured = false; // some of it takes a surface texture
    double alpha = 1;
    Vec3 center;       // of its bounds, in its own frame (for sorting see-through ones)
    double radius = 0; // round `center`, reaching every vertex (skinned: every pose, near enough)
};

// A model with what drawing it needs every frame worked out once.
struct LoadedModel {
    gltf::Model data;
    std::vector<Mat4> rest; // each node's transform to the root at rest
    Vec3 center;            // of a sphere round every mesh at rest, in the root's frame
    double radius = 0;
    int idle = -1, walk = -1, step_up = -1, sit = -1; // clips, -1 where the model has none
    double walk_speed = 1.4;                          // metres a second at clip rate 1
    double step_height = 0.35;
    // Batches: `whole` is every solid, unskinned part at rest in one (for a model that nothing
    // moves: one draw, one instanced draw for many); `still` the parts that never move on
    // their own and `parts` one batch per primitive of those that do (wheels, doors, lamps),
    // with `skinned` one per skinned mesh and `glass` one per see-through primitive.
    std::vector<ModelBatch> batches;
    int whole = -1, still = -1;
    std::vector<int> parts, skinned, glass;
};

// Lamp materials of the models that glow only at night; lamps switched by the vehicle (head,
// tail, brake, indicators, police lights): dark unless the game lights their node.
bool night_only_material(const std::string& material);
bool switched_material(const std::string& material);

class ModelLibrary {
public:
    explicit ModelLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // Null for a model whose file is missing or bad; its error goes to `log` once.
    const LoadedModel* get(const std::string& name, Log& log);

private:
    std::filesystem::path dir_;
    std::map<std::string, std::unique_ptr<LoadedModel>, std::less<>> models_;
    std::set<std::string, std::less<>> failed_;
};

LoadedModel prepare(gltf::Model data);

// Which clip a figure plays and where in it, from its object's motion frame to frame: walking
// (at the clip rate its speed asks for) while it moves along the ground, stepping up while it
// rises onto a step, idle while it stands; or, for one that `sits`, seated from the moment it
// stands still after walking, whatever then carries it. Keyed by the Model component; figures not seen for a
// frame are forgotten.
class FigureMotion {
public:
    struct State {
        Vec3 position;
        double speed = 0; // smoothed, metres a second along the ground
        int clip = -1;
        double time = 0; // seconds into the clip
        std::uint64_t frame = 0;
        bool walked = false, seated = false;
    };
    // The clip and time for this frame; `dt` is the game time since the last frame.
    const State& update(const Model* key, const LoadedModel& model, Vec3 position, double dt,
                        std::uint64_t frame, bool sits = false);
    // A followed object's rotation when first seen: the rest its turns are counted from.
    Quat rest_rotation(const Model* key, std::size_t index, Quat now, std::uint64_t frame);
    void forget_older_than(std::uint64_t frame);

private:
    std::map<const Model*, State> states_;
    struct Rest {
        Quat rotation;
        std::uint64_t frame = 0;
    };
    std::map<std::pair<const Model*, std::size_t>, Rest> rests_;
};

} // namespace engine
