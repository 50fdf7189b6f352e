/*
 * Registers the drawable components and implements their lookups and schemas. Renderer offsets
 * live in a list kept sorted by property name, which set_texture_offset grows on demand and
 * texture_offset reads without changing. Loading a renderer builds a complete new slot list before
 * replacing the old one, and a shape's kind travels as text through one table of names used in
 * both directions.
 */
#include "platform/components/render.h"

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(Renderer);
ENGINE_REGISTER(Shape);
ENGINE_REGISTER(UiRect);
ENGINE_REGISTER(Model);

const Vec2* Renderer::Offsets::find(std::string_view property) const {
    for (auto& [p, o] : list_)
        if (p == property) return &o;
    // Null means the property has no entry, which lets texture_offset fall back to a default Vec2
    // without adding one.
    return nullptr;
}

Vec2& Renderer::Offsets::operator[](std::string_view property) {
    // Returning an existing entry first means the insertion below never creates a second one for
    // the same name.
    for (auto& [p, o] : list_)
        if (p == property) return o;
    // Finds the first name not less than the new one, so the list stays sorted: with "a" and "c"
    // present, "b" goes between them. The search itself depends on that order, so entries must not
    // be added elsewhere out of order.
    auto at = std::lower_bound(list_.begin(), list_.end(), property,
                               [](const auto& e, std::string_view p) { return e.first < p; });
    return list_.emplace(at, std::string(property), Vec2{})->second;
}

void Renderer::set_texture_offset(std::size_t index, std::string_view property, Vec2 offset) {
    // Writing to a missing slot is an error that names the object, while texture_offset answers
    // the same index with a default Vec2.
    if (index >= materials.size())
        throw MissingReference("renderer on '" + object().path() + "' has no material " +
                               std::to_string(index));
    materials[index].offsets[property] = offset;
}

Vec2 Renderer::texture_offset(std::size_t index, std::string_view property) const {
    if (index >= materials.size()) return {};
    const Vec2* o = materials[index].offsets.find(property);
    return o ? *o : Vec2{};
}

void Renderer::describe(Schema<Renderer>& s) {
    // [{"material": "road", "offsets": {"_MainTex": [0, 0]}}] or just ["road"].
    s.property(
        "materials", "material[]",
        [](const Renderer& r) {
            // Slots always come out in the long form, so a material given as just "road" reads
            // back as an object with empty "offsets".
            Value a = Value::array();
            for (auto& m : r.materials) {
                Value v = Value::object();
                v.set("material", m.material.name);
                Value offs = Value::object();
                for (auto& [prop, off] : m.offsets)
                    offs.set(prop, Value::array({off.x, off.y}));
                v.set("offsets", std::move(offs));
                a.push_back(std::move(v));
            }
            return a;
        },
        [](Renderer& r, const Value& v) {
            if (!v.is_array()) throw FieldError("expected an array of materials");
            // The new slots replace the whole old list, and only once every entry has been
            // accepted; a throw on the way leaves r.materials untouched.
            std::vector<MaterialSlot> out;
            for (auto& m : v.items()) {
                MaterialSlot slot;
                if (m.is_string()) {
                    slot.material.name = m.as_string();
                } else if (m.is_object() && m.find("material") && m.find("material")->is_string()) {
                    slot.material.name = m.find("material")->as_string();
                    if (const Value* offs = m.find("offsets")) {
                        if (!offs->is_object())
                            throw FieldError("\"offsets\" maps texture properties to [x, y]");
                        // Keys and items run in parallel: index i gives a property name and its
                        // [x, y].
                        for (std::size_t i = 0; i < offs->keys().size(); ++i) {
                            Vec2 o;
                            // The Vec2 setter takes a resolver for object references; there are
                            // none in a pair of numbers, so it answers null.
                            struct None : Resolver {
                                Object* object(const Value&) const override { return nullptr; }
                            } none;
                            FieldTraits<Vec2>::set(o, offs->items()[i], none);
                            slot.offsets[offs->keys()[i]] = o;
                        }
                    }
                } else {
                    throw FieldError("a material is a name or {\"material\": name, \"offsets\": {...}}");
                }
                out.push_back(std::move(slot));
            }
            r.materials = std::move(out);
        });
}

const char* Shape::kind_name(Kind k) {
    switch (k) {
    case Kind::Box:
        return "box";
    case Kind::Cylinder:
        return "cylinder";
    case Kind::Sphere:
        return "sphere";
    case Kind::Capsule:
        return "capsule";
    case Kind::Cone:
        return "cone";
    case Kind::Plane:
        return "plane";
    }
    // Reached just for a value outside the cases above; callers still get a usable name, not a
    // null pointer.
    return "box";
}

void Shape::describe(Schema<Shape>& s) {
    s.property(
        "kind", "string", [](const Shape& sh) { return Value(kind_name(sh.kind)); },
        [](Shape& sh, const Value& v) {
            // Matching goes through kind_name, so reading and writing share one spelling. A new
            // kind needs a case there, a place in this list and a mention in the error text.
            for (Kind k : {Kind::Box, Kind::Cylinder, Kind::Sphere, Kind::Capsule, Kind::Cone, Kind::Plane})
                if (v.is_string() && v.as_string() == kind_name(k)) {
                    sh.kind = k;
                    return;
                }
            // Text that matches no kind and values that are not strings both end here, with
            // sh.kind unchanged.
            throw FieldError(
                "expected one of \"box\", \"cylinder\", \"sphere\", \"capsule\", \"cone\", \"plane\"");
        });
    s.field("size", &Shape::size);
    s.field("center", &Shape::center);
    s.field("material", &Shape::material);
}

void Model::describe(Schema<Model>& s) {
    s.field("model", &Model::model);
    s.field("center", &Model::center);
    s.field("rotation", &Model::rotation);
    s.field("scale", &Model::scale);
    s.field("paint", &Model::paint);
    s.field("paint_material", &Model::paint_material);
    s.field("clip", &Model::clip);
    s.field("hold", &Model::hold);
    s.field("sits", &Model::sits);
    s.field("lamp_nodes", &Model::lamp_nodes);
    s.field("lamps", &Model::lamps);
    s.field("follow_nodes", &Model::follow_nodes);
    s.field("follow", &Model::follow);
    s.field("mirror_nodes", &Model::mirror_nodes);
}

// Members are bound directly by pointer, with no range checks here on values such as alpha or
// font_size.
void UiRect::describe(Schema<UiRect>& s) {
    s.field("anchor", &UiRect::anchor);
    s.field("pivot", &UiRect::pivot);
    s.field("offset", &UiRect::offset);
    s.field("size", &UiRect::size);
    s.field("stretch", &UiRect::stretch);
    s.field("color", &UiRect::color);
    s.field("alpha", &UiRect::alpha);
    s.field("icon", &UiRect::icon);
    s.field("picture", &UiRect::picture);
    s.field("text_color", &UiRect::text_color);
    s.field("font_size", &UiRect::font_size);
    s.field("layer", &UiRect::layer);
}

} // namespace engine
