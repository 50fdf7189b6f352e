#pragma once
// What things look like, as data: the shape an object is drawn as, the renderer that carries its
// materials (and their scrolling texture offsets), and the rect a UI object takes on the screen.
// Headless runs keep all of it and draw none of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"

namespace engine {

// A renderer with its own copies of its materials, each with a texture offset per texture
// property ("_MainTex"). Where an object has both, the renderer's first material (with its
// offset) is what its shape is drawn with.
class Renderer : public Component {
public:
    // The offsets by property, in the properties' order. A material has one or two, set every
    // frame by the scrollers: a short list finds them sooner than a tree.
    class Offsets {
    public:
        const Vec2* find(std::string_view property) const;
        Vec2& operator[](std::string_view property); // (0, 0) when new
        auto begin() const { return list_.begin(); }
        auto end() const { return list_.end(); }

    private:
        std::vector<std::pair<std::string, Vec2>> list_;
    };
    struct MaterialSlot {
        Material material;
        Offsets offsets;
    };
    std::vector<MaterialSlot> materials;

    // A missing reference when the renderer has no material `index`.
    void set_texture_offset(std::size_t index, std::string_view property, Vec2 offset);
    Vec2 texture_offset(std::size_t index, std::string_view property) const;

    static void describe(Schema<Renderer>& s);
};

// A solid drawn at its object's transform, in metres before the object's scale. Boxes and planes
// span `size`; cylinders, capsules and cones stand along y with `size.x` as the diameter; a
// sphere's diameter is `size.x`. Planes lie flat (x by z).
class Shape : public Component {
public:
    enum class Kind { Box, Cylinder, Sphere, Capsule, Cone, Plane };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};
    Vec3 center;       // offset from the object's origin
    Material material; // a name from the material library; a missing one draws in a loud colour

    static const char* kind_name(Kind k);
    static void describe(Schema<Shape>& s);
};

// A model file, assets/models/<model>.glb, drawn at its object's transform moved by `center`,
// turned by `rotation` and scaled by `scale`. Only the window reads the file, on first draw.
// `paint` recolours the model's material named `paint_material` (one model, many liveries).
// `clip` loops one of the model's clips (`hold`: shows its last frame); left empty, a model with
// "idle" and "walk" clips plays them by how its object moves, so figures walk at the speed the
// game moves them without the game knowing; with `sits`, a figure that walked and came to rest
// sits down and stays seated (a rider who boarded, riding on). The game's own objects work the model's parts:
// node `lamp_nodes[i]` glows while `lamps[i]` is active (and its Light, if any, is enabled), and
// node `follow_nodes[i]` turns as `follow[i]` turns (a wheel, a door leaf). Each of
// `mirror_nodes` is a mirror: its glass shows the road behind it, and a UI rect can show the
// same picture by the node's name.
class Model : public Component {
public:
    std::string model;
    Vec3 center;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Material paint;
    std::string paint_material = "paint";
    std::string clip;
    bool hold = false;
    bool sits = false;
    std::vector<std::string> lamp_nodes;
    Refs<Object> lamps;
    std::vector<std::string> follow_nodes;
    Refs<Object> follow;
    std::vector<std::string> mirror_nodes;

    static void describe(Schema<Model>& s);
};

// Where a UI object sits, on a 1280x720 reference screen that the window scales to its size.
// `anchor` is the point of the screen (0..1, from the top left) that `offset` counts from; the
// rect's own `pivot` (0..1) sits there. Higher layers draw on top and take presses first.
class UiRect : public Component {
public:
    Vec2 anchor{0.5, 0.5};
    Vec2 pivot{0.5, 0.5};
    Vec2 offset;        // reference pixels, y down
    Vec2 size{100, 40}; // reference pixels
    // The share of the screen's width and height the rect spans on top of its size: (1, 1) with
    // no size fills the screen whatever its shape, (1, 0) makes a bar as wide as the screen.
    Vec2 stretch;
    Vec3 color{0.2, 0.2, 0.2};
    double alpha = 1; // 0: no background (a text or an icon on its own)
    std::string icon; // a drawn icon ("lock", "play", "wheel", ...); empty: none
    // A model's mirror (its node's name) whose picture fills the rect, in place of the icon,
    // while that mirror is drawn.
    std::string picture;
    Vec3 text_color{1, 1, 1};
    double font_size = 24; // reference pixels
    int layer = 0;

    // Bumped whenever any rect goes live or stops being live (shown, hidden, added, destroyed,
    // its scene unloaded): a list of the live rects stays right while this stands still.
    static std::uint64_t live_changes() { return live_changes_; }

    static void describe(Schema<UiRect>& s);

protected:
    void on_live_changed(bool) override { ++live_changes_; }

private:
    static inline std::uint64_t live_changes_ = 0;
};

} // namespace engine
