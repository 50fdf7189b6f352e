/*
 * Turns the current scene into the lists of draws for one frame. build_draw_list walks the object
 * tree once, gathering shapes, models, lamps and cameras with their world matrices; fill_view then
 * culls, sorts and packs them for the active camera, and add_mirror_views fills the same walk
 * again from the mirrors' poses. The later functions work from a filled list: lamps are bounded on
 * screen, sorted into tiles and packed as floats, and a shadow box is fitted to the view. They
 * read the list's eye, matrices and clip planes, so those must be set first.
 */
#include "platform/draw/draw_list.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/components/lights_camera.h"
#include "platform/core/world.h"
#include "platform/draw/meshes.h"
#include "platform/draw/model_library.h"

namespace engine {

// The name's place in the table plus one, with 0 for a name not in it: "checker" gives 3. The
// result also indexes the pattern buckets in fill_view, so kPatterns has to cover 0 to 8, and a
// new name needs one more.
int pattern_number(const std::string& pattern) {
    static const char* names[] = {"road",  "stripes", "checker", "windows",
                                  "grass", "water",   "bricks",  "zebra"};
    for (int i = 0; i < 8; ++i)
        if (pattern == names[i]) return i + 1;
    return 0;
}

namespace {

// What one pass over the scene found, before any culling, because the main view and the mirror
// views all draw from it. It holds raw pointers into the scene, so it must not outlive the
// objects.
struct Walk {
    World& world;
    std::set<std::string>& warned;
    std::vector<Camera*> cameras;
    struct Found {
        Shape* shape;
        // Null when the object has no renderer; the shape's own material is then used.
        const Renderer* renderer;
        Mat4 model;
    };
    std::vector<Found> shapes;
    struct FoundModel {
        Model* model;
        Mat4 world;
    };
    std::vector<FoundModel> models;
    struct FoundLamp {
        Light* light;
        Vec3 position;
        Vec3 forward;
    };
    std::vector<FoundLamp> lamps;

    // Depth first, carrying the parent's world matrix down. An inactive object ends its branch, so
    // its children are not visited either.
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
            } else if (auto* md = dynamic_cast<Model*>(c.get())) {
                // The model's own offset, turn and scale go into its matrix alone; the children
                // below continue from m without them.
                models.push_back({md, m * Mat4::trs(md->center, md->rotation, md->scale)});
            } else if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                cameras.push_back(cam);
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
                // The third column is the object's z axis in world space, still carrying its
                // scale, hence the normalizing; the fourth column is its position.
                Vec3 f{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
                lamps.push_back({l, {m.at(0, 3), m.at(1, 3), m.at(2, 3)}, f.normalized()});
            }
        }
        for (Object* ch : o.children())
            visit(*ch, m);
    }

    // An unnamed material is plain, an unknown one magenta. The insert succeeds only the first
    // time a name is seen, so a missing material is logged once for as long as the caller keeps
    // the same set.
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

// Materials are written as they look; light is summed in linear terms. The display's gamma is
// taken as 2 (the shaders' square root).
float linear(double c) {
    // The clamp comes before the square, or -0.5 would turn into a positive 0.25. Within the
    // range, 0.5 becomes 0.25.
    c = std::clamp(c, 0.0, 1.0);
    return float(c * c);
}

// Packs a shape's instance as floats: the matrix's top three rows, row by row, then the colours in
// linear terms. Alpha is stored as it is, not squared.
void fill(DrawInstance& d, const Mat4& m, const MaterialDef& mat, Vec2 offset, Vec3 metres, double night) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            d.model[r * 4 + c] = m.at(r, c);
    d.color[0] = linear(mat.color.x), d.color[1] = linear(mat.color.y), d.color[2] = linear(mat.color.z);
    d.color[3] = float(mat.alpha);
    d.pattern[0] = linear(mat.pattern_color.x), d.pattern[1] = linear(mat.pattern_color.y);
    d.pattern[2] = linear(mat.pattern_color.z), d.pattern[3] = float(pattern_number(mat.pattern));
    d.params[0] = float(mat.scale > 0 ? mat.scale : 1),
    d.params[1] = float(mat.emissive + mat.night_glow * night);
    d.params[2] = float(offset.x), d.params[3] = float(offset.y);
    d.size[0] = float(metres.x), d.size[1] = float(metres.y), d.size[2] = float(metres.z);
    d.size[3] = float(detail_texture(mat.texture));
}

// A glass knows only its batch; the batch leads to the node, whose name is what ties the glass to
// the model's mirror_nodes and to its picture.
const std::string& node_name(const LoadedModel& lm, const MirrorGlass& g) {
    return lm.data.nodes[std::size_t(lm.batches[std::size_t(g.batch)].node)].name;
}

// The picture of a glass the model calls a mirror, among the frame's mirrors; -1 for none.
int mirror_index(const Model& md, const LoadedModel& lm, const MirrorGlass& g, const DrawList& out) {
    const std::string& name = node_name(lm, g);
    if (std::find(md.mirror_nodes.begin(), md.mirror_nodes.end(), name) == md.mirror_nodes.end()) return -1;
    for (std::size_t i = 0; i < out.mirrors.size(); ++i)
        if (out.mirrors[i].name == name) return int(i);
    return -1;
}

// The mirrors of a model, each placed at its glass at rest (mirrors do not move on their own).
// A name another model already gave keeps its first picture.
void add_mirrors(const Model& md, const LoadedModel& lm, const Mat4& world, DrawList& out) {
    Vec3 vehicle = world.transform_point(lm.center);
    // The difference of two transformed points leaves the translation out, so this is a direction
    // in the world, still scaled by the matrix.
    Vec3 up = world.transform_point({0, 1, 0}) - world.transform_point({});
    for (const MirrorGlass& g : lm.mirrors) {
        const std::string& name = node_name(lm, g);
        if (std::find(md.mirror_nodes.begin(), md.mirror_nodes.end(), name) == md.mirror_nodes.end())
            continue;
        bool taken = false;
        for (const MirrorPicture& p : out.mirrors)
            taken = taken || p.name == name;
        if (taken) continue;
        Mat4 m = world * lm.rest[std::size_t(lm.batches[std::size_t(g.batch)].node)];
        Vec3 glass = m.transform_point(g.center);
        Vec3 facing = m.transform_point(g.center + g.facing) - glass;
        MirrorPicture p;
        p.name = name;
        p.pose = mirror_pose(glass, facing, vehicle, up);
        out.mirrors.push_back(std::move(p));
    }
}

// Whether a glass at `m` shows its picture in this view: its face towards the eye, in view and
// tall enough on the screen to be worth a picture; and then the share of the picture it shows.
bool shows_picture(const MirrorGlass& g, const Mat4& m, Vec3 vehicle, const DrawList& out,
                   const Frustum& frustum, MirrorFace& face) {
    Vec3 centre = m.transform_point(g.center);
    Vec3 facing = m.transform_point(g.center + g.facing) - centre;
    Vec3 axes = m.axis_lengths();
    double w = g.width * axes.x, h = g.height * axes.y;
    Vec3 to_eye = out.eye - centre;
    double distance = to_eye.length();
    // Besides turning away glasses seen from behind, this keeps the divisions by distance and by h
    // further down from meeting zero.
    if (dot(facing, to_eye) <= 0 || distance < 1e-6 || h <= 0 || w <= 0) return false;
    if (!frustum.sees(centre, 0.5 * std::max(w, h))) return false;
    // The glass's share of the screen's height. A glass 0.2 high at distance 2, with a projection
    // factor of 1.5, covers 0.2 * 1.5 / 4 = 0.075 of it.
    if (h * double(out.projection.at(1, 1)) / (2 * distance) < kMirrorMinShare) return false;
    double aspect = w / h, picture = double(kMirrorWidth) / kMirrorHeight;
    // One axis shows the picture in full and the other is cropped, so nothing is stretched: a
    // square glass on a picture twice as wide as high shows 0.5 of its width and all of its
    // height.
    face.crop[0] = float(std::min(1.0, aspect / picture));
    face.crop[1] = float(std::min(1.0, picture / aspect));
    // The glass's u runs along its node's x: towards the vehicle one way or the other.
    Vec3 across = m.transform_point(g.center + Vec3{1, 0, 0}) - centre;
    double inward = dot(vehicle - centre, across) >= 0 ? 1 : -1;
    face.crop[2] = float(inward * mirror_glass_shift(face.crop[0]));
    return true;
}

// Takes each model through loading, culling, posing and splitting into draws. The draws gather in
// two local lists that are sorted at the end, while joint matrices and mirror faces go straight
// into `out`.
void add_models(Walk& walk, ModelContext& ctx, const Frustum& frustum, DrawList& out) {
    struct Sorted {
        double key;
        ModelDraw d;
    };
    std::vector<Sorted> opaque, transparent;
    for (auto& f : walk.models) {
        if (f.model->model.empty()) continue;
        const LoadedModel* lm = ctx.library.get(f.model->model, walk.world.log());
        if (!lm) continue;
        // Before the cull: a mirror the UI shows is drawn whether its vehicle is in view or not.
        if (ctx.mirrors) add_mirrors(*f.model, *lm, f.world, out);
        Vec3 center = f.world.transform_point(lm->center);
        Vec3 axes = f.world.axis_lengths();
        double grow = std::max({axes.x, axes.y, axes.z});
        // The sphere grows by the largest axis scale, so it still covers an unevenly scaled model,
        // with 0.5 to spare. In an at-rest view a model with skinned batches is left out
        // altogether.
        if (!frustum.sees(center, lm->radius * grow + 0.5) || (ctx.at_rest && !lm->skinned.empty())) {
            ++out.culled;
            continue;
        }
        const gltf::Model& data = lm->data;
        // The pose: a named clip looping (or held at its end), or the figure's clip by its
        // motion, or rest; then the parts that follow the game's objects.
        const Model& md = *f.model;
        // Points at the library's rest matrices until a pose replaces them. `posed` is declared
        // out here so that the pointer stays valid through the emits below.
        const std::vector<Mat4>* global = &lm->rest;
        std::vector<Mat4> posed;
        int clip = -1;
        double clip_time = 0;
        // A named clip wins over the idle and walk clips, even when the model has no animation of
        // that name: clip then stays -1 and the figure's motion is not tried.
        if (!md.clip.empty() && !ctx.at_rest) {
            clip = data.find_animation(md.clip);
            if (clip >= 0) {
                double d = data.animations[std::size_t(clip)].duration;
                // Looping wraps the world's time: a clip of length 2 at time 7.5 plays at 1.5. A
                // clip without length stays at 0, since fmod by zero gives NaN.
                clip_time = md.hold ? d : d > 0 ? std::fmod(walk.world.clock().time(), d) : 0;
            }
        } else if ((lm->idle >= 0 || lm->walk >= 0) && !ctx.at_rest) {
            auto& st = ctx.motion.update(&md, *lm, md.object().position(), ctx.dt, ctx.frame, md.sits);
            clip = st.clip, clip_time = st.time;
        }
        bool follows = false;
        // True only when a followed object exists and its node is in the model; otherwise, and
        // without a clip, no pose has to be built. The two lists are paired by index, and extra
        // entries in the longer one are ignored.
        for (std::size_t i = 0; i < md.follow_nodes.size() && i < md.follow.size() && !ctx.at_rest; ++i)
            follows = follows || (md.follow[i] && data.find_node(md.follow_nodes[i]) >= 0);
        if (clip >= 0 || follows) {
            auto poses = gltf::rest_pose(data);
            // The clip goes first, because the followed objects' turns are multiplied onto
            // whatever rotation it leaves in a node.
            if (clip >= 0) gltf::apply(data.animations[std::size_t(clip)], clip_time, poses);
            for (std::size_t i = 0; i < md.follow_nodes.size() && i < md.follow.size(); ++i) {
                Object* o = md.follow[i].get();
                int n = data.find_node(md.follow_nodes[i]);
                if (!o || n < 0) continue;
                // Only the turn away from the object's rest rotation is passed on: with a rest of
                // 10 degrees about an axis and 40 now, the node turns by 30 on top of its own
                // rotation. An object still at rest leaves its node unchanged.
                Quat rest = ctx.motion.rest_rotation(&md, i, o->local_rotation(), ctx.frame);
                poses[std::size_t(n)].rotation =
                    (o->local_rotation() * rest.conjugate()) * poses[std::size_t(n)].rotation;
            }
            posed = gltf::global_transforms(data, poses);
            global = &posed;
        }
        // Which lamp nodes the game has lit: -1 where it says nothing.
        std::vector<signed char> lit(data.nodes.size(), -1);
        for (std::size_t i = 0; i < md.lamp_nodes.size() && i < md.lamps.size(); ++i) {
            int n = data.find_node(md.lamp_nodes[i]);
            if (n < 0) continue;
            Object* o = md.lamps[i].get();
            // A missing or inactive object means off. An active one with a Light is on only while
            // that light is live and brighter than zero; an active one without a Light counts as
            // on.
            bool on = o && o->active_in_hierarchy();
            if (on)
                if (auto light = o->get_component<Light>()) on = light->live() && light->intensity > 0;
            lit[std::size_t(n)] = on ? 1 : 0;
        }
        Vec3 paint;
        int painted = -1;
        if (md.paint) {
            paint = walk.material(md.paint).color;
            painted = data.find_material(md.paint_material);
        }
        double distance = (center - out.eye).length();
        // Fills one batch's draw. `joints` is the index of its first matrix in out.joints, or -1
        // for a batch that is not skinned.
        auto draw_of = [&](int batch, const Mat4& m, int joints, float glow) {
            const ModelBatch& b = lm->batches[std::size_t(batch)];
            ModelDraw d;
            d.model = lm;
            d.batch = batch;
            d.joints = joints;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    d.instance.model[r * 4 + c] = m.at(r, c);
            d.instance.paint[0] = float(paint.x), d.instance.paint[1] = float(paint.y);
            d.instance.paint[2] = float(paint.z), d.instance.paint[3] = float(painted);
            d.instance.shade[0] = glow, d.instance.shade[1] = float(b.alpha);
            d.instance.shade[2] = d.instance.shade[3] = 0;
            return d;
        };
        // See-through batches are keyed by their own centre, so the panes of one model sort among
        // themselves; opaque ones share the model's distance.
        auto emit = [&](int batch, const Mat4& m, int joints, float glow) {
            const ModelBatch& b = lm->batches[std::size_t(batch)];
            ModelDraw d = draw_of(batch, m, joints, glow);
            if (b.blend)
                transparent.push_back({(m.transform_point(b.center) - out.eye).length(), d});
            else
                opaque.push_back({distance, d});
        };
        // The lambdas above hold paint by reference, so this change to linear terms has to come
        // before the first emit.
        paint = {linear(paint.x), linear(paint.y), linear(paint.z)};
        // The merged batch is enough only when nothing can differ from rest. Having lamp nodes
        // rules it out, because the whole is drawn with a single glow of 1 and could not show a
        // lamp switched off.
        bool still = ctx.at_rest || (clip < 0 && !follows && md.lamp_nodes.empty() && lm->skinned.empty());
        if (still && lm->whole >= 0) {
            emit(lm->whole, f.world, -1, 1);
        } else {
            if (lm->still >= 0) emit(lm->still, f.world, -1, 1);
            for (int b : lm->parts) {
                const ModelBatch& batch = lm->batches[std::size_t(b)];
                // A switched batch glows only where the game has lit its node; a node it says
                // nothing about (-1) is dark, the same as one turned off.
                float glow = batch.switched ? (lit[std::size_t(batch.node)] == 1 ? 1.0f : 0.0f) : 1.0f;
                emit(b, f.world * (*global)[std::size_t(batch.node)], -1, glow);
            }
            for (int b : lm->skinned) {
                const gltf::Node& node = data.nodes[std::size_t(lm->batches[std::size_t(b)].node)];
                const gltf::Skin& skin = data.skins[std::size_t(node.skin)];
                // Taken before the matrices are added, so that it is the index of this batch's
                // first one.
                int joints = int(out.joints.size());
                for (std::size_t j = 0; j < skin.joints.size(); ++j)
                    out.joints.push_back((*global)[std::size_t(skin.joints[j])] * skin.inverse_bind[j]);
                // The joint matrices already include the nodes' transforms, so the batch gets the
                // model's matrix and not its node's.
                emit(b, f.world, joints, 1);
            }
        }
        for (int b : lm->glass)
            if (!ctx.at_rest)
                emit(b, f.world * (*global)[std::size_t(lm->batches[std::size_t(b)].node)], -1, 1);
        // A glass with a picture to show becomes a mirror face; one without a picture, or too
        // small or turned away, is drawn like an ordinary part.
        for (const MirrorGlass& g : lm->mirrors) {
            Mat4 m = f.world * (*global)[std::size_t(lm->batches[std::size_t(g.batch)].node)];
            int picture = ctx.mirrors ? mirror_index(md, *lm, g, out) : -1;
            MirrorFace face;
            if (picture >= 0 &&
                shows_picture(g, m, f.world.transform_point(lm->center), out, frustum, face)) {
                face.draw = draw_of(g.batch, m, -1, 1);
                face.picture = picture;
                // Marks the picture as in use; add_mirror_views reads the mark after the main view
                // is finished.
                out.mirrors[std::size_t(picture)].wanted = true;
                out.mirror_faces.push_back(face);
                // Faces are in neither sorted list, so they are counted here and not in the sum at
                // the end.
                ++out.drawn;
            } else {
                emit(g.batch, m, -1, 1);
            }
        }
    }
    ctx.motion.forget_older_than(ctx.frame);
    // Opaque: by primitive (one instanced draw each), near to far within; skinned ones apart.
    std::stable_sort(opaque.begin(), opaque.end(), [](const Sorted& a, const Sorted& b) {
        auto ka = std::tuple(a.d.model, a.d.batch, a.d.joints >= 0);
        auto kb = std::tuple(b.d.model, b.d.batch, b.d.joints >= 0);
        if (ka != kb) return ka < kb;
        return a.key < b.key;
    });
    // Far to near, so that what lies behind is blended first. The sort is stable: equal distances
    // keep the order they were emitted in.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Sorted& a, const Sorted& b) { return a.key > b.key; });
    for (auto& s : opaque)
        out.model_opaque.push_back(s.d);
    for (auto& s : transparent)
        out.model_transparent.push_back(s.d);
    out.drawn += int(opaque.size() + transparent.size());
}

void fill_view(Walk& walk, ModelContext* models, DrawList& out);
void add_mirror_views(Walk& walk, ModelContext& ctx, DrawList& out);

} // namespace

// Without a scene the list comes back as constructed; without a camera it holds the light level
// and the sky but no draws. `warned` belongs to the caller, who keeps it between frames to have
// each missing material logged once. With null `models`, only shapes and lamps are drawn.
DrawList build_draw_list(World& world, double aspect, std::set<std::string>& warned, ModelContext* models) {
    DrawList out;
    Scene* scene = world.scene();
    if (!scene) return out;
    RenderSettings& rs = scene->render_settings();
    out.ambient = rs.ambient_intensity;
    // An ambient level of 0.9 or more is day (0) and 0.4 or less is full night (1); 0.65 gives
    // 0.5.
    out.night = std::clamp((0.9 - out.ambient) / 0.5, 0.0, 1.0);

    Walk walk{world, warned, {}, {}, {}, {}};
    if (rs.sky) {
        const MaterialDef& sky = walk.material(rs.sky);
        out.sky_top = sky.color;
        out.sky_horizon = lerp(sky.color, sky.pattern_color, 0.35);
    } else {
        // No sky: a day sky dimmed with the light level.
        out.sky_top = out.sky_top * std::clamp(out.ambient, 0.05, 1.0);
        out.sky_horizon = out.sky_horizon * std::clamp(out.ambient, 0.05, 1.0);
    }
    // The whole tree is walked before a camera is chosen, since the cameras are among the things
    // the walk finds.
    for (Object* root : scene->roots())
        walk.visit(*root, Mat4{});

    Camera* cam = active_camera(walk.cameras);
    if (!cam) return out;
    out.has_camera = true;
    Object& co = cam->object();
    out.eye = co.position();
    // The near plane is kept above zero and the far plane at least 1 beyond it, so the projection
    // never gets an empty or reversed depth range.
    out.near_clip = std::max(0.01, cam->near_clip_plane);
    out.far_clip = std::max(out.near_clip + 1, cam->far_clip_plane);
    out.view = view_matrix(out.eye, co.rotation());
    out.projection = perspective(cam->field_of_view, aspect, out.near_clip, out.far_clip);
    fill_view(walk, models, out);
    // Must follow the main view, which collects the mirrors with their poses and marks those whose
    // glass is on screen.
    if (models && models->mirrors) add_mirror_views(walk, *models, out);
    return out;
}

namespace {

// What the view set in `out` (its eye, view and projection) sees of what the walk found.
void fill_view(Walk& walk, ModelContext* models, DrawList& out) {
    Frustum frustum(out.projection * out.view);

    struct Sorted {
        double distance;
        DrawInstance d;
    };
    // One bucket for each pair of shape kind and pattern, matching the layout of the output, so
    // distance sorting happens only inside a bucket.
    std::array<std::array<std::vector<Sorted>, kPatterns>, kShapeKinds> opaque, transparent;
    for (auto& f : walk.shapes) {
        Shape& s = *f.shape;
        // Shape size is in this matrix but not in f.model, which is why the bounding radius below
        // takes the size separately and is multiplied only by the object's scale.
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
        // The renderer's first material replaces the shape's own, and only a renderer can supply a
        // texture offset.
        if (f.renderer && !f.renderer->materials.empty()) {
            name = f.renderer->materials.front().material;
            offset = f.renderer->texture_offset(0, "_MainTex");
        }
        const MaterialDef& mat = walk.material(name);
        Sorted item{(center - out.eye).length(), {}};
        fill(item.d, m, mat, offset, s.size * axes, out.night);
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

    if (models) add_models(walk, *models, frustum, out);

    for (auto& l : walk.lamps) {
        // A lamp is culled by the sphere of its range, not by its position, so one outside the
        // view that still lights something in it stays.
        if (l.light->intensity <= 0 || !frustum.sees(l.position, std::max(0.1, l.light->range))) continue;
        Lamp lamp;
        lamp.position = l.position;
        lamp.color = l.light->color * l.light->intensity;
        lamp.range = std::max(0.1, l.light->range);
        lamp.direction = l.forward;
        // spot_angle is the full cone: 60 degrees stores the cosine of 30, about 0.866. The cap at
        // 179 keeps the half-angle under 90 and the cosine above zero. Other lamps keep the
        // default cutoff.
        if (l.light->spot_angle > 0)
            lamp.cos_cutoff = std::cos(deg2rad(std::min(l.light->spot_angle, 179.0) / 2));
        out.visible_lamps.push_back(lamp);
    }
    out.shaded_lamps = out.visible_lamps;
    // The copy is sorted by distance from the eye and cut to the nearest kMaxShadedLamps;
    // visible_lamps keeps them all, in the order they were found.
    std::sort(out.shaded_lamps.begin(), out.shaded_lamps.end(), [&](const Lamp& a, const Lamp& b) {
        return (a.position - out.eye).length() < (b.position - out.eye).length();
    });
    if (out.shaded_lamps.size() > kMaxShadedLamps) out.shaded_lamps.resize(kMaxShadedLamps);
}

// The pictures of the mirrors in use that the schedule draws this frame: each a view of its own
// from its pose, in the frame's light, its models whole at rest, without shadows, figures or
// mirrors.
void add_mirror_views(Walk& walk, ModelContext& ctx, DrawList& out) {
    std::vector<std::string> wanted;
    for (MirrorPicture& p : out.mirrors) {
        // A mirror is wanted when the main view shows its glass or when its name is among
        // mirrors_shown.
        p.wanted = p.wanted || std::find(ctx.mirrors_shown.begin(), ctx.mirrors_shown.end(), p.name) !=
                                   ctx.mirrors_shown.end();
        if (p.wanted) wanted.push_back(p.name);
    }
    std::vector<bool> draw = ctx.mirrors->pick(wanted, ctx.frame);
    // The null schedule is what stops a mirror's view from collecting mirrors of its own. The time
    // step is 0 and the frame number stays the same.
    ModelContext still{ctx.library, ctx.motion, 0, ctx.frame, {}, nullptr, true};
    std::size_t k = 0;
    for (MirrorPicture& p : out.mirrors) {
        // `draw` has one entry for each wanted mirror only. The short circuit leaves k alone for
        // the others, which keeps the two in step.
        if (!p.wanted || !draw[k++]) continue;
        DrawList& v = p.view;
        v.has_camera = true;
        v.shadows = false;
        v.sky_top = out.sky_top, v.sky_horizon = out.sky_horizon, v.ambient = out.ambient;
        v.eye = p.pose.eye;
        v.near_clip = 0.05;
        v.far_clip = std::min(kMirrorFar, out.far_clip);
        v.fog_start = kMirrorFogStart;
        v.view = view_matrix(v.eye, p.pose.rotation);
        v.projection = mirror_projection(v.near_clip, v.far_clip);
        fill_view(walk, &still, v);
        // Set only for pictures drawn this frame; a wanted mirror the schedule passed over does
        // not get here.
        p.fresh = true;
    }
}

} // namespace

} // namespace engine

namespace engine {

Sphere lamp_reach(const Lamp& l) {
    // All of its range, or a narrow cone's part of it.
    if (l.cos_cutoff > 0.64) { // half-angle under 50 degrees
        double ca = l.cos_cutoff, sa = std::sqrt(1 - ca * ca);
        // The sphere sits halfway along the axis and has to hold the tip, 0.5 of the range away,
        // and the rim. At a half-angle of 30 degrees the rim is hypot(0.366, 0.5), about 0.62,
        // away, so the radius is 0.62 of the range instead of all of it.
        return {l.position + l.direction * (l.range * 0.5),
                l.range * std::max(0.5, std::hypot(ca - 0.5, sa))};
    }
    return {l.position, l.range};
}

// Gives the sphere's rectangle in device coordinates, cut to -1..1. False means nothing of it is
// on screen, and the bounds must not be used then.
bool ScreenBounds::of_sphere(const Mat4& view, const Mat4& projection, double near_clip, Sphere s) {
    // In view space (looking down -z), each screen axis on its own: the two tangents from the eye
    // to the sphere's circle in that axis's plane, or where the circle crosses the near plane
    // for a tangent behind it (or all of it when the eye is inside).
    Vec3 c = view.transform_point(s.center);
    double r = s.radius, near_z = -near_clip;
    if (c.z - r >= near_z) return false; // wholly behind the near plane
    double lo[2], hi[2];
    for (int axis = 0; axis < 2; ++axis) {
        double a = axis == 0 ? c.x : c.y, z = c.z;
        double scale = projection.at(axis, axis);
        // t2 is the squared length of the tangent from the eye; at zero or below, the eye is
        // within the circle and there is no tangent to take.
        double d2 = a * a + z * z, t2 = d2 - r * r;
        bool inside = t2 <= 0;
        bool clip = z + r > near_z;
        // Half the width of the circle where the near plane cuts it: radius 5 with the plane 3
        // from the centre gives 4.
        double k = clip ? std::sqrt(std::max(0.0, r * r - (near_z - z) * (near_z - z))) : 0;
        double ndc[2];
        for (int side = 0; side < 2; ++side) {
            double sign = side == 0 ? 1 : -1;
            double pa = 0, pz = 0;
            bool use_near = inside;
            if (!inside) {
                // The tangent point: the centre turned by the tangent's angle, scaled to its length.
                double t = std::sqrt(t2), len = std::sqrt(d2);
                // The tangent, the radius and the line to the centre form a right triangle: with r
                // 3 and len 5, t is 4, cs 0.8 and sn 0.6. The sign picks the side.
                double cs = t / len, sn = sign * r / len;
                pa = (cs * a - sn * z) * cs;
                pz = (sn * a + cs * z) * cs;
                use_near = pz > near_z;
            }
            if (use_near) pa = a + sign * k, pz = near_z; // a tangent behind means it crosses the plane
            ndc[side] = scale * pa / std::max(-pz, near_clip);
        }
        lo[axis] = std::min(ndc[0], ndc[1]), hi[axis] = std::max(ndc[0], ndc[1]);
    }
    // A sphere off to one side leaves an empty interval, which the return below tests: 1.2 to 1.5
    // becomes x0 = 1.2 and x1 = 1.
    x0 = std::max(-1.0, lo[0]), x1 = std::min(1.0, hi[0]);
    y0 = std::max(-1.0, lo[1]), y1 = std::min(1.0, hi[1]);
    return x0 <= x1 && y0 <= y1;
}

// Gives each screen tile up to `per_tile` lamps, strongest first. An id is the lamp's index in
// shaded_lamps plus one, and 0 marks a free slot. Partial tiles at the edges count: a width of
// 1000 with tiles of 64 makes 16 columns.
LampTiles assign_lamp_tiles(const DrawList& list, int width, int height, int tile, int per_tile) {
    LampTiles out;
    out.columns = (width + tile - 1) / tile;
    out.rows = (height + tile - 1) / tile;
    std::size_t tiles = std::size_t(out.columns) * std::size_t(out.rows);
    out.ids.assign(tiles * std::size_t(per_tile), 0);
    if (list.shaded_lamps.empty() || tiles == 0) return out;
    std::vector<float> best(tiles * std::size_t(per_tile), 0.0f);
    // Ids are single bytes with 0 taken, so index 254, stored as 255, is the last that fits.
    for (std::size_t i = 0; i < list.shaded_lamps.size() && i < 255; ++i) {
        const Lamp& l = list.shaded_lamps[i];
        ScreenBounds rect;
        if (!rect.of_sphere(list.view, list.projection, list.near_clip, lamp_reach(l))) continue;
        auto col = [&](double ndc) {
            // The clamp matters at the right edge, where a coordinate of 1 can land one column
            // past the last.
            return std::clamp(int((ndc * 0.5 + 0.5) * width) / tile, 0, out.columns - 1);
        };
        auto row = [&](double ndc) {
            return std::clamp(int((ndc * 0.5 + 0.5) * height) / tile, 0, out.rows - 1);
        };
        // How much it matters: bright, wide and near ones first.
        double weight = (l.color.x + l.color.y + l.color.z + 0.01) * l.range /
                        ((l.position - list.eye).length() + l.range);
        for (int ty = row(rect.y0); ty <= row(rect.y1); ++ty)
            for (int tx = col(rect.x0); tx <= col(rect.x1); ++tx) {
                std::size_t at =
                    (std::size_t(ty) * std::size_t(out.columns) + std::size_t(tx)) * std::size_t(per_tile);
                // Insert by weight, dropping the weakest past `per_tile`.
                std::uint8_t id = std::uint8_t(i + 1);
                float w = float(weight);
                for (int k = 0; k < per_tile; ++k) {
                    std::size_t s = at + std::size_t(k);
                    // The stronger lamp takes the slot and the displaced one is carried on to the
                    // next. Weights 5 and 3 joined by 4 become 5, 4, 3; with only two slots the 3
                    // falls out. Carrying id 0 means a free slot was filled, so the loop can stop.
                    if (out.ids[s] == 0 || w > best[s]) {
                        std::swap(out.ids[s], id);
                        std::swap(best[s], w);
                        if (id == 0) break;
                    }
                }
            }
    }
    // Slots fill from the front, so the first one alone tells whether a tile has a lamp.
    for (std::size_t t = 0; t < tiles; ++t)
        if (out.ids[t * std::size_t(per_tile)]) ++out.lit_tiles;
    return out;
}

// Packs twelve floats for each slot, in three groups of four: position and one over the range,
// colour and a 1, direction and cone cutoff. Unused slots stay all zero, so the 1 tells a lamp
// from an empty slot. `per_tile` must be the value the ids were assigned with, as it is their
// stride; `shaded` is the output's.
std::vector<float> LampTiles::texels(const std::vector<Lamp>& lamps, int per_tile, int shaded,
                                     double strength) const {
    std::vector<float> out(std::size_t(columns * rows * shaded) * 12, 0.0f);
    for (int tile = 0; tile < columns * rows; ++tile)
        for (int k = 0; k < shaded && k < per_tile; ++k) {
            std::size_t id = ids[std::size_t(tile * per_tile + k)];
            // Used slots come first, so a free one ends the tile. An id beyond the given lamps
            // ends it too.
            if (id == 0 || id > lamps.size()) break;
            const Lamp& l = lamps[id - 1];
            // Squared like the material colours, but without their clamp, so a lamp brighter than
            // 1 keeps its strength.
            Vec3 c = Vec3{l.color.x * l.color.x, l.color.y * l.color.y, l.color.z * l.color.z} * strength;
            const float lamp[12] = {float(l.position.x),  float(l.position.y),
                                    float(l.position.z),  float(1 / std::max(l.range, 1e-3)),
                                    float(c.x),           float(c.y),
                                    float(c.z),           1,
                                    float(l.direction.x), float(l.direction.y),
                                    float(l.direction.z), float(l.cos_cutoff)};
            std::copy(lamp, lamp + 12, out.begin() + std::ptrdiff_t((tile * shaded + k) * 12));
        }
    return out;
}

// Fits the sun's box around a sphere holding the view out to `distance`. The radius depends on the
// projection and the distance, not on where the camera looks, so turning does not change the
// shadow map's scale.
SunShadow fit_sun_shadow(const DrawList& list, Vec3 to_sun, double distance, double reach, int size) {
    // The camera's forward and the half-extents of its view at one metre, from its matrices.
    Vec3 forward = Vec3{list.view.at(2, 0), list.view.at(2, 1), list.view.at(2, 2)} * -1.0;
    double ty = 1 / std::max(1e-6, double(list.projection.at(1, 1)));
    double tx = 1 / std::max(1e-6, double(list.projection.at(0, 0)));
    double far = std::min(distance, list.far_clip);
    // The sphere through the slice's far corners, its centre on the view's axis.
    double k = tx * tx + ty * ty;
    // The point on the axis equally far from the eye and the far corners: with far 100 and k 0.5
    // it lies at 75, and the radius is sqrt(25² + 5000) = 75. From k = 1 on, the centre stays on
    // the far plane.
    double along = std::min(far, 0.5 * far * (1 + k));
    Vec3 center = list.eye + forward * along;
    double radius = std::sqrt((far - along) * (far - along) + far * far * k);
    // The sun's frame: z towards the sun.
    Vec3 lz = to_sun.normalized();
    // With the sun almost straight up or down, the usual y axis would be nearly parallel to lz and
    // their cross product close to zero, so x is used instead.
    Vec3 lx = cross(std::abs(lz.y) > 0.99 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}, lz).normalized();
    Vec3 ly = cross(lz, lx);
    double texel_m = 2 * radius / size;
    // The centre moves in whole texels, so shadow edges do not shimmer as the camera moves: with
    // texels of 0.1, 12.37 becomes 12.3.
    double cx = std::floor(dot(center, lx) / texel_m) * texel_m,
           cy = std::floor(dot(center, ly) / texel_m) * texel_m;
    double cz = dot(center, lz);
    // Only the sun's side is lengthened by `reach`, to take in objects outside the sphere that
    // cast shadows into it.
    double z_near = cz + radius + reach, z_far = cz - radius; // larger z: nearer the sun
    Mat4 m;
    m.m.fill(0);
    auto row = [&](int r, Vec3 axis, double scale, double offset) {
        m.at(r, 0) = float(axis.x * scale), m.at(r, 1) = float(axis.y * scale),
                m.at(r, 2) = float(axis.z * scale);
        m.at(r, 3) = float(offset);
    };
    row(0, lx, 1 / radius, -cx / radius);
    row(1, ly, 1 / radius, -cy / radius);
    // Depth -1 at the sun's end of the box, 1 at the far end.
    double depth = z_near - z_far;
    row(2, lz, -2 / depth, (z_near + z_far) / depth);
    m.at(3, 3) = 1;
    SunShadow out;
    out.view_projection = m;
    Mat4 bias;
    for (int r = 0; r < 3; ++r)
        bias.at(r, r) = 0.5f, bias.at(r, 3) = 0.5f;
    // The bias halves and shifts all three axes from -1..1 to 0..1, turning the projection into
    // map coordinates and a depth to compare.
    out.lookup = bias * m;
    out.texel = 1.0 / size;
    // The centre before rounding; the texel steps are in the matrices only.
    out.center = center;
    out.to_sun = lz;
    out.radius = radius;
    return out;
}

} // namespace engine
