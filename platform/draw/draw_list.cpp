#include "platform/draw/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/components/lights_camera.h"
#include "platform/core/world.h"
#include "platform/draw/meshes.h"

namespace engine {

int pattern_number(const std::string& pattern) {
    static const char* names[] = {"road",  "stripes", "checker", "windows",
                                  "grass", "water",   "bricks",  "zebra"};
    for (int i = 0; i < 8; ++i)
        if (pattern == names[i]) return i + 1;
    return 0;
}

namespace {

struct Walk {
    World& world;
    std::set<std::string>& warned;
    std::vector<Camera*> cameras;
    struct Found {
        Shape* shape;
        const Renderer* renderer;
        Mat4 model;
    };
    std::vector<Found> shapes;
    struct FoundLamp {
        Light* light;
        Vec3 position;
        Vec3 forward;
    };
    std::vector<FoundLamp> lamps;

    void visit(Object& o, const Mat4& parent) {
        if (!o.active_in_hierarchy()) return;
        Mat4 m = parent * Mat4::trs(o.local_position(), o.local_rotation(), o.local_scale());
        for (auto& c : o.components()) {
            if (!c->live()) continue;
            if (auto* s = dynamic_cast<Shape*>(c.get())) {
                auto r = o.get_component<Renderer>();
                // A switched-off renderer hides its object, as it does for a mesh.
                if (r && !r->live()) continue;
                shapes.push_back({s, r.get(), m});
            } else if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                cameras.push_back(cam);
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
                Vec3 f{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
                lamps.push_back({l, {m.at(0, 3), m.at(1, 3), m.at(2, 3)}, f.normalized()});
            }
        }
        for (Object* ch : o.children())
            visit(*ch, m);
    }

    const MaterialDef& material(const Material& name) {
        static const MaterialDef plain;
        static const MaterialDef missing = [] {
            MaterialDef d;
            d.color = kMissingColor;
            d.emissive = 0.6; // loud even at night
            return d;
        }();
        if (!name) return plain;
        if (const MaterialDef* d = world.material(name.name)) return *d;
        if (warned.insert(name.name).second)
            world.log().error("material \"" + name.name + "\" is in no material library; drawn in magenta");
        return missing;
    }
};

void fill(DrawInstance& d, const Mat4& m, const MaterialDef& mat, Vec2 offset, Vec3 metres) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            d.model[r * 4 + c] = m.at(r, c);
    d.color[0] = float(mat.color.x), d.color[1] = float(mat.color.y), d.color[2] = float(mat.color.z);
    d.color[3] = float(mat.alpha);
    d.pattern[0] = float(mat.pattern_color.x), d.pattern[1] = float(mat.pattern_color.y);
    d.pattern[2] = float(mat.pattern_color.z), d.pattern[3] = float(pattern_number(mat.pattern));
    d.params[0] = float(mat.scale > 0 ? mat.scale : 1), d.params[1] = float(mat.emissive);
    d.params[2] = float(offset.x), d.params[3] = float(offset.y);
    d.size[0] = float(metres.x), d.size[1] = float(metres.y), d.size[2] = float(metres.z), d.size[3] = 0;
}

} // namespace

DrawList build_draw_list(World& world, double aspect, std::set<std::string>& warned) {
    DrawList out;
    Scene* scene = world.scene();
    if (!scene) return out;
    RenderSettings& rs = scene->render_settings();
    out.ambient = rs.ambient_intensity;

    Walk walk{world, warned, {}, {}, {}};
    if (rs.sky) {
        const MaterialDef& sky = walk.material(rs.sky);
        out.sky_top = sky.color;
        out.sky_horizon = lerp(sky.color, sky.pattern_color, 0.35);
    } else {
        // No sky: a day sky dimmed with the light level.
        out.sky_top = out.sky_top * std::clamp(out.ambient, 0.05, 1.0);
        out.sky_horizon = out.sky_horizon * std::clamp(out.ambient, 0.05, 1.0);
    }
    for (Object* root : scene->roots())
        walk.visit(*root, Mat4{});

    Camera* cam = active_camera(walk.cameras);
    if (!cam) return out;
    out.has_camera = true;
    Object& co = cam->object();
    out.eye = co.position();
    out.near_clip = std::max(0.01, cam->near_clip_plane);
    out.far_clip = std::max(out.near_clip + 1, cam->far_clip_plane);
    out.view = view_matrix(out.eye, co.rotation());
    out.projection = perspective(cam->field_of_view, aspect, out.near_clip, out.far_clip);
    Frustum frustum(out.projection * out.view);

    struct Sorted {
        double distance;
        DrawInstance d;
    };
    std::array<std::array<std::vector<Sorted>, kPatterns>, kShapeKinds> opaque, transparent;
    for (auto& f : walk.shapes) {
        Shape& s = *f.shape;
        Mat4 m = f.model * Mat4::trs(s.center, Quat{}, s.size);
        Vec3 center = f.model.transform_point(s.center);
        Vec3 axes = f.model.axis_lengths();
        double grow = std::max({axes.x, axes.y, axes.z});
        if (!frustum.sees(center, bounding_radius(s.kind, s.size) * grow)) {
            ++out.culled;
            continue;
        }
        Material name = s.material;
        Vec2 offset;
        if (f.renderer && !f.renderer->materials.empty()) {
            name = f.renderer->materials.front().material;
            offset = f.renderer->texture_offset(0, "_MainTex");
        }
        const MaterialDef& mat = walk.material(name);
        Sorted item{(center - out.eye).length(), {}};
        fill(item.d, m, mat, offset, s.size * axes);
        auto k = static_cast<std::size_t>(s.kind);
        auto p = static_cast<std::size_t>(pattern_number(mat.pattern));
        (mat.alpha < 1 ? transparent : opaque)[k][p].push_back(item);
        ++out.drawn;
    }
    for (std::size_t k = 0; k < kShapeKinds; ++k)
        for (std::size_t p = 0; p < kPatterns; ++p) {
            // Near to far lets the depth test skip most hidden pixels; see-through ones far to near.
            auto& o = opaque[k][p];
            auto& t = transparent[k][p];
            std::sort(o.begin(), o.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
            std::sort(t.begin(), t.end(), [](auto& a, auto& b) { return a.distance > b.distance; });
            for (auto& s : o)
                out.opaque[k][p].push_back(s.d);
            for (auto& s : t)
                out.transparent[k][p].push_back(s.d);
        }

    for (auto& l : walk.lamps) {
        if (l.light->intensity <= 0 || !frustum.sees(l.position, std::max(0.1, l.light->range))) continue;
        Lamp lamp;
        lamp.position = l.position;
        lamp.color = l.light->color * l.light->intensity;
        lamp.range = std::max(0.1, l.light->range);
        lamp.direction = l.forward;
        if (l.light->spot_angle > 0)
            lamp.cos_cutoff = std::cos(deg2rad(std::min(l.light->spot_angle, 179.0) / 2));
        out.visible_lamps.push_back(lamp);
    }
    out.shaded_lamps = out.visible_lamps;
    std::sort(out.shaded_lamps.begin(), out.shaded_lamps.end(), [&](const Lamp& a, const Lamp& b) {
        return (a.position - out.eye).length() < (b.position - out.eye).length();
    });
    if (out.shaded_lamps.size() > kMaxShadedLamps) out.shaded_lamps.resize(kMaxShadedLamps);
    return out;
}

} // namespace engine
