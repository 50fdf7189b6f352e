/*
 * Turns a glTF model into vertex batches ready to upload, and picks the clip and time a figure
 * plays from how it moves. `ModelLibrary::get` reads a file once; `prepare` then works out rest
 * transforms, bounds, clips and root extras before `make_batches` sorts the primitives, baking
 * some of them with those transforms. `FigureMotion` uses the prepared clip indices and
 * `walk_speed` and keeps a state per key; `update` measures movement since its last call, so it
 * expects one call a frame for each key.
 */
#include "platform/draw/model_library.h"

#include <algorithm>
#include <cmath>

#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace engine {

bool night_only_material(const std::string& material) {
    return material == "lamp_street" || material == "window_night";
}

bool switched_material(const std::string& material) {
    // `lamp_street` has the prefix too but is ruled out: as a switched lamp it would lose its glow
    // when baked and be split off as a moving part.
    return material.starts_with("lamp_") && !night_only_material(material);
}

namespace {

// The surface texture a model's material takes, by the names the models use.
int model_texture(const std::string& material) {
    static const std::pair<const char*, const char*> names[] = {
        {"wall_brick", "brick"},    {"wall_render", "concrete"}, {"wall_concrete", "concrete"},
        {"wall_panel", "concrete"}, {"roof_tiles", "tiles"},     {"roof_slate", "tiles"},
        {"roof_flat", "asphalt"},   {"stone", "kerb"},           {"paving", "paving"},
        {"glass_window", "glass"}};
    // The whole name must match; anything else gets 0, which `append` takes as no surface texture.
    for (auto& [m, t] : names)
        if (material == m) return detail_texture(t);
    return 0;
}

// A node that moves on its own: a clip turns it (or a parent), or it is one of the parts the
// game turns (wheels, doors, the steering wheel, a boom), or it holds a lamp the game switches.
std::vector<char> moving_nodes(const gltf::Model& m) {
    std::vector<char> moving(m.nodes.size(), 0);
    for (const auto& a : m.animations)
        for (const auto& c : a.channels)
            moving[std::size_t(c.node)] = 1;
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const auto& n = m.nodes[i];
        for (const char* p : {"wheel_", "steer_", "door_", "steering_wheel", "boom"})
            if (n.name.starts_with(p)) moving[i] = 1;
        // One lamp primitive marks the whole node, so the node's other solid primitives become
        // separate parts too.
        if (n.mesh >= 0)
            for (const auto& pr : m.meshes[std::size_t(n.mesh)].primitives)
                if (pr.material >= 0 && switched_material(m.materials[std::size_t(pr.material)].name))
                    moving[i] = 1;
    }
    // Children of moving nodes move with them.
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        for (int p = m.nodes[i].parent; p >= 0 && !moving[i]; p = m.nodes[std::size_t(p)].parent)
            if (moving[std::size_t(p)]) moving[i] = 1;
    return moving;
}

// Appends a primitive to a batch, its vertices taken through `to` (identity: as they are).
void append(ModelBatch& b, const gltf::Model& m, const gltf::Primitive& p, const Mat4& to) {
    // A primitive's indices count from its own first vertex, so they are moved up by the vertices
    // already here: 48 floats are 2 vertices, and index 0 becomes 2.
    std::uint32_t base = std::uint32_t(b.vertices.size() / ModelBatch::kFloats);
    gltf::MaterialInfo mat;
    if (p.material >= 0) mat = m.materials[std::size_t(p.material)];
    Vec3 glow = mat.emissive * 2.5;                           // the file's lit colour, bright against the day
    if (switched_material(mat.name) && b.node < 0) glow = {}; // baked at rest: switched off
    float flags = float(model_texture(mat.name) + (night_only_material(mat.name) ? 16 : 0));
    for (std::size_t v = 0; v < p.vertex_count(); ++v) {
        float o[ModelBatch::kFloats] = {};
        Vec3 pos{p.positions[v * 3], p.positions[v * 3 + 1], p.positions[v * 3 + 2]};
        Vec3 nrm{p.normals[v * 3], p.normals[v * 3 + 1], p.normals[v * 3 + 2]};
        pos = to.transform_point(pos);
        // A normal is a direction: subtracting where the origin lands takes the transform's
        // translation out again.
        nrm = (to.transform_point(nrm) - to.transform_point({})).normalized();
        o[0] = float(pos.x), o[1] = float(pos.y), o[2] = float(pos.z);
        o[3] = float(nrm.x), o[4] = float(nrm.y), o[5] = float(nrm.z);
        if (!p.uvs.empty()) o[6] = p.uvs[v * 2], o[7] = p.uvs[v * 2 + 1];
        if (!p.joints.empty())
            for (int k = 0; k < 4; ++k)
                o[8 + k] = float(p.joints[v * 4 + std::size_t(k)]);
        if (!p.weights.empty())
            for (int k = 0; k < 4; ++k)
                o[12 + k] = p.weights[v * 4 + std::size_t(k)];
        o[16] = float(mat.base_color.x), o[17] = float(mat.base_color.y), o[18] = float(mat.base_color.z);
        o[19] = float(p.material);
        o[20] = float(glow.x), o[21] = float(glow.y), o[22] = float(glow.z), o[23] = flags;
        b.vertices.insert(b.vertices.end(), o, o + ModelBatch::kFloats);
    }
    for (auto i : p.indices)
        b.indices.push_back(base + i);
    if (model_texture(mat.name)) b.textured = true;
}

// Needs `lm.rest` filled. Solid, unskinned primitives go into `whole` and again into either
// `still` or a part of their own, so drawing `whole` together with those would draw them twice.
// Moving, see-through and skinned primitives are stored untransformed, for their node or skin to
// place when drawn.
void make_batches(LoadedModel& lm) {
    const gltf::Model& m = lm.data;
    std::vector<char> moving = moving_nodes(m);
    ModelBatch whole, still;
    for (std::size_t n = 0; n < m.nodes.size(); ++n) {
        const gltf::Node& node = m.nodes[n];
        if (node.mesh < 0) continue;
        const auto& prims = m.meshes[std::size_t(node.mesh)].primitives;
        if (node.skin >= 0) {
            ModelBatch b;
            b.node = int(n);
            b.skinned = true;
            for (const auto& p : prims)
                append(b, m, p, Mat4{});
            lm.skinned.push_back(int(lm.batches.size()));
            lm.batches.push_back(std::move(b));
            continue;
        }
        for (const auto& p : prims) {
            gltf::MaterialInfo mat;
            if (p.material >= 0) mat = m.materials[std::size_t(p.material)];
            if (mat.blend) {
                ModelBatch b;
                b.node = int(n);
                b.blend = true;
                b.alpha = mat.alpha;
                append(b, m, p, Mat4{});
                lm.glass.push_back(int(lm.batches.size()));
                lm.batches.push_back(std::move(b));
                continue;
            }
            append(whole, m, p, lm.rest[n]);
            if (moving[n]) {
                ModelBatch b;
                b.node = int(n);
                b.switched = p.material >= 0 && switched_material(mat.name);
                append(b, m, p, Mat4{});
                lm.parts.push_back(int(lm.batches.size()));
                lm.batches.push_back(std::move(b));
            } else {
                append(still, m, p, lm.rest[n]);
            }
        }
    }
    if (!whole.indices.empty()) {
        lm.whole = int(lm.batches.size());
        lm.batches.push_back(std::move(whole));
    }
    if (!still.indices.empty()) {
        lm.still = int(lm.batches.size());
        lm.batches.push_back(std::move(still));
    }
    for (ModelBatch& b : lm.batches) {
        // The bounds start inside out, so a batch without vertices still has lo above hi below and
        // keeps its radius of 0.
        Vec3 lo{1e30, 1e30, 1e30}, hi = lo * -1.0;
        for (std::size_t v = 0; v + 2 < b.vertices.size(); v += ModelBatch::kFloats) {
            Vec3 p{b.vertices[v], b.vertices[v + 1], b.vertices[v + 2]};
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        if (lo.x > hi.x) continue;
        // A box with a diagonal of 2 gets a radius of 1, or 1.5 when skinned.
        b.center = (lo + hi) * 0.5;
        // A skinned mesh's limbs swing past its rest pose.
        b.radius = (hi - lo).length() * (b.skinned ? 0.75 : 0.5);
    }
}

} // namespace

LoadedModel prepare(gltf::Model data) {
    LoadedModel m;
    m.data = std::move(data);
    // Comes before the rest because the bounds below and the baking in `make_batches` both read
    // it.
    m.rest = gltf::global_transforms(m.data, gltf::rest_pose(m.data));
    Vec3 lo{1e30, 1e30, 1e30}, hi = lo * -1.0;
    for (std::size_t i = 0; i < m.data.nodes.size(); ++i) {
        int mesh = m.data.nodes[i].mesh;
        if (mesh < 0) continue;
        // All eight corners go through the transform, since turning a box can make a different
        // corner the outermost.
        for (const auto& p : m.data.meshes[std::size_t(mesh)].primitives)
            for (double x : {p.min.x, p.max.x})
                for (double y : {p.min.y, p.max.y})
                    for (double z : {p.min.z, p.max.z}) {
                        // A skinned mesh's vertices are in the model's frame already.
                        Vec3 c =
                            m.data.nodes[i].skin >= 0 ? Vec3{x, y, z} : m.rest[i].transform_point({x, y, z});
                        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
                        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
                    }
    }
    if (lo.x <= hi.x) {
        m.center = (lo + hi) * 0.5;
        m.radius = (hi - lo).length() * 0.5;
    }
    m.idle = m.data.find_animation("idle");
    m.walk = m.data.find_animation("walk");
    m.step_up = m.data.find_animation("step_up");
    m.sit = m.data.find_animation("sit");
    for (int r : m.data.roots) {
        const Value& e = m.data.nodes[std::size_t(r)].extras;
        if (!e.is_object()) continue;
        // `FigureMotion::update` divides by the walk speed, so values of 0.1 or less are passed
        // over. If several roots give a usable value, the last one wins.
        if (const Value* w = e.find("walk_speed"); w && w->is_number() && w->as_number() > 0.1)
            m.walk_speed = w->as_number();
        if (const Value* h = e.find("step_height"); h && h->is_number() && h->as_number() > 0)
            m.step_height = h->as_number();
    }
    make_batches(m);
    return m;
}

const LoadedModel* ModelLibrary::get(const std::string& name, Log& log) {
    if (auto it = models_.find(name); it != models_.end()) return it->second.get();
    if (failed_.count(name)) return nullptr;
    try {
        auto m = std::make_unique<LoadedModel>(prepare(gltf::read_glb(dir_ / (name + ".glb"))));
        return models_.emplace(name, std::move(m)).first->second.get();
    } catch (const std::exception& e) {
        // Remembered so that later calls return null without reading the file or logging again.
        failed_.insert(name);
        log.error(std::string("model \"") + name + "\" is not drawn: " + e.what());
        return nullptr;
    }
}

const FigureMotion::State& FigureMotion::update(const Model* key, const LoadedModel& model, Vec3 position,
                                                double dt, std::uint64_t frame, bool sits) {
    auto [it, fresh] = states_.try_emplace(key);
    State& s = it->second;
    // A figure seen at frame 10 and next at 12 starts afresh, no longer seated. Taking its present
    // position makes the first move zero instead of a leap.
    if (fresh || frame > s.frame + 1) {
        s = State{};
        s.position = position;
    }
    s.frame = frame;
    Vec3 moved = position - s.position;
    // Stored even when paused, so a move made during the pause does not count as speed afterwards.
    s.position = position;
    if (dt <= 0) return s; // paused: hold the pose
    // Height is left out. At 60 frames a second the smoothing below closes about 13% of the gap
    // each frame; from a dt of 0.125 up it closes all of it.
    double ground = std::hypot(moved.x, moved.z) / dt;
    // Smoothed over a few frames, so a follower's corner does not flicker between clips.
    s.speed += (ground - s.speed) * std::min(1.0, dt * 8);
    // The order of the cases matters: being seated beats everything and lasts until the state is
    // reset, stepping up beats walking, and sitting down needs an earlier walk. If no case fits,
    // idle plays at its own rate.
    int want = model.idle;
    double rate = 1;
    if (s.seated) {
        want = model.sit;
    } else if (model.step_up >= 0 && moved.y / dt > 0.2) {
        want = model.step_up;
    } else if (model.walk >= 0 && s.speed > 0.25) {
        want = model.walk;
        // Moving at 2.1 with a `walk_speed` of 1.4 plays the clip 1.5 times as fast.
        rate = s.speed / model.walk_speed;
        s.walked = true;
    } else if (sits && s.walked && model.sit >= 0) {
        s.seated = true;
        want = model.sit;
    }
    if (want != s.clip) {
        s.clip = want;
        s.time = 0;
    } else {
        s.time += dt * rate;
    }
    if (s.clip >= 0) {
        // Sitting stops at the clip's end, the time of `step_up` runs on past it, and other clips
        // loop: 2.5 s in a 2 s clip becomes 0.5. A duration of 0 is not wrapped, as fmod by 0
        // gives NaN.
        double d = model.data.animations[std::size_t(s.clip)].duration;
        if (s.clip == model.sit)
            s.time = std::min(s.time, d); // sat down: held there
        else if (d > 0 && s.clip != model.step_up)
            s.time = std::fmod(s.time, d);
    }
    return s;
}

Quat FigureMotion::rest_rotation(const Model* key, std::size_t index, Quat now, std::uint64_t frame) {
    auto [it, fresh] = rests_.try_emplace({key, index});
    // `now` counts only on the first call for this key and index; later calls renew the frame and
    // return that first rotation.
    if (fresh) it->second.rotation = now;
    it->second.frame = frame;
    return it->second.rotation;
}

// `frame` is the oldest one kept: a state updated in that very frame stays. For rests the 3600 is
// added to the stored frame, since subtracting it from a small unsigned `frame` would wrap round.
void FigureMotion::forget_older_than(std::uint64_t frame) {
    std::erase_if(states_, [&](auto& e) { return e.second.frame < frame; });
    // Rests outlive a spell out of view (a door shut when first seen stays the reference), but
    // not a scene: a minute unseen and they go.
    std::erase_if(rests_, [&](auto& e) { return e.second.frame + 3600 < frame; });
}

} // namespace engine
