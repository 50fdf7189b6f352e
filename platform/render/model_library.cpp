/*
 * Gets glTF models ready to draw and keeps their figures' animation going from frame to frame. A
 * model is read on first request, measured in its rest pose and then served from a cache. For each
 * figure, the distance moved between two frames gives a speed, the speed picks a clip, and the
 * clip's time runs on. That state hangs on consecutive frame numbers, so the caller has to pass a
 * counter that rises by one for each drawn frame.
 */
#include "platform/render/model_library.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace engine {

LoadedModel prepare(gltf::Model data) {
    LoadedModel m;
    m.data = std::move(data);
    m.rest = gltf::global_transforms(m.data, gltf::rest_pose(m.data));
    // The box starts inside out: the first corner sets both ends, and a model without meshes
    // leaves lo above hi, which the check after the loop catches.
    Vec3 lo{1e30, 1e30, 1e30}, hi = lo * -1.0;
    for (std::size_t i = 0; i < m.data.nodes.size(); ++i) {
        int mesh = m.data.nodes[i].mesh;
        if (mesh < 0) continue;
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
    // Half the box's diagonal, so the sphere holds every corner: a 2 by 4 by 4 box has a diagonal
    // of 6 and a radius of 3.
    if (lo.x <= hi.x) {
        m.center = (lo + hi) * 0.5;
        m.radius = (hi - lo).length() * 0.5;
    }
    m.idle = m.data.find_animation("idle");
    m.walk = m.data.find_animation("walk");
    m.step_up = m.data.find_animation("step_up");
    m.sit = m.data.find_animation("sit");
    m.paint = m.data.find_material("paint");
    for (int r : m.data.roots) {
        const Value& e = m.data.nodes[std::size_t(r)].extras;
        if (!e.is_object()) continue;
        // update() divides by walk_speed, so values up to 0.1 are ignored. With several roots, the
        // last valid one wins.
        if (const Value* w = e.find("walk_speed"); w && w->is_number() && w->as_number() > 0.1)
            m.walk_speed = w->as_number();
        if (const Value* h = e.find("step_height"); h && h->is_number() && h->as_number() > 0)
            m.step_height = h->as_number();
    }
    return m;
}

const LoadedModel* ModelLibrary::get(const std::string& name, Log& log) {
    if (auto it = models_.find(name); it != models_.end()) return it->second.get();
    if (failed_.count(name)) return nullptr;
    try {
        auto m = std::make_unique<LoadedModel>(prepare(gltf::read_glb(dir_ / (name + ".glb"))));
        return models_.emplace(name, std::move(m)).first->second.get();
    } catch (const std::exception& e) {
        // Remembered, so a bad file is read and logged once, not at every request.
        failed_.insert(name);
        log.error(std::string("model \"") + name + "\" is not drawn: " + e.what());
        return nullptr;
    }
}

const FigureMotion::State& FigureMotion::update(const Model* key, const LoadedModel& model, Vec3 position,
                                                double dt, std::uint64_t frame) {
    auto [it, fresh] = states_.try_emplace(key);
    State& s = it->second;
    // Last seen in frame 10 and again in 12, a figure starts afresh; otherwise its jump in
    // position would count as speed.
    if (fresh || frame > s.frame + 1) {
        s = State{};
        s.position = position;
    }
    s.frame = frame;
    Vec3 moved = position - s.position;
    s.position = position;
    // The position is already stored, so a move made during a pause does not show up later as a
    // burst of speed.
    if (dt <= 0) return s; // paused: hold the pose
    double ground = std::hypot(moved.x, moved.z) / dt;
    // Smoothed over a few frames, so a follower's corner does not flicker between clips.
    s.speed += (ground - s.speed) * std::min(1.0, dt * 8);
    int want = model.idle;
    double rate = 1;
    if (model.step_up >= 0 && moved.y / dt > 0.2) {
        want = model.step_up;
    } else if (model.walk >= 0 && s.speed > 0.25) {
        want = model.walk;
        // At speed 3 with a walk_speed of 1.5 the clip plays twice as fast, keeping the steps in
        // pace with the ground.
        rate = s.speed / model.walk_speed;
    }
    if (want != s.clip) {
        s.clip = want;
        s.time = 0;
    } else {
        s.time += dt * rate;
    }
    if (s.clip >= 0) {
        double d = model.data.animations[std::size_t(s.clip)].duration;
        // Looping clips wrap, 2.5 s into a 2 s clip becoming 0.5; step_up runs on past its end
        // instead of starting over.
        if (d > 0 && s.clip != model.step_up) s.time = std::fmod(s.time, d);
    }
    return s;
}

// The first rotation passed for a node becomes its reference; later calls ignore `now` and only
// renew the frame.
Quat FigureMotion::rest_rotation(const Model* key, std::size_t index, Quat now, std::uint64_t frame) {
    auto [it, fresh] = rests_.try_emplace({key, index});
    if (fresh) it->second.rotation = now;
    it->second.frame = frame;
    return it->second.rotation;
}

void FigureMotion::forget_older_than(std::uint64_t frame) {
    std::erase_if(states_, [&](auto& e) { return e.second.frame < frame; });
    // Rests outlive a spell out of view (a door shut when first seen stays the reference), but
    // not a scene: a minute unseen and they go.
    std::erase_if(rests_, [&](auto& e) { return e.second.frame + 3600 < frame; });
}

} // namespace engine
