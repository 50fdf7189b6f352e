/*
 * Builds the JSON Schema for scene data, itself as a Value tree, so that an editor can check a
 * scene and offer completions. Small helpers make fragments, definitions() collects the named ones
 * under "$defs", and scene_json_schema() puts the top level around them. Fragments refer to one
 * another by name, which lets objects nest without end in a finite schema. The component parts
 * come from the TypeRegistry, so the result reflects the types registered at the time of the call.
 * Rules here should move together with the loader's checks, as they are written separately.
 */
#include "platform/scene/scene_schema.h"

#include <algorithm>

#include "platform/core/json_bridge.h"
#include "platform/core/schema.h"

namespace engine {

namespace {

// Nothing checks the name: one that definitions() does not set gives a reference to nowhere.
// "vec3" becomes "#/$defs/vec3".
Value def_ref(const std::string& def) {
    return Value::object().set("$ref", "#/$defs/" + def);
}
Value typed(const char* t) {
    return Value::object().set("type", t);
}
Value array_of(Value items) {
    return Value::object().set("type", "array").set("items", std::move(items));
}
Value nullable(const char* t, std::string description) {
    return Value::object()
        .set("type", Value::array({Value(t), Value("null")}))
        .set("description", std::move(description));
}
// Equal minimum and maximum fix the length: numbers(3) accepts [1, 2, 3] and refuses [1, 2].
Value numbers(int n) {
    return Value::object()
        .set("type", "array")
        .set("items", typed("number"))
        .set("minItems", n)
        .set("maxItems", n);
}
// An object that may hold just the listed properties, so a misspelled key is an error. With
// nothing required the "required" key is left out. Properties named in an "allOf" added later do
// not widen the list; they can only narrow what is already there.
Value closed(Value properties, std::vector<Value> required = {}) {
    Value o = Value::object().set("type", "object").set("properties", std::move(properties));
    if (!required.empty()) o.set("required", Value::array(std::move(required)));
    return o.set("additionalProperties", false);
}

// The schema of one field type, as the schemas name them ("int", "Animator", "vec3[]", ...).
Value field(const std::string& type) {
    // Strips one "[]" and describes the item: "vec3[]" is an array of "vec3", and "int[][]" an
    // array of arrays. The size test keeps a bare "[]" from becoming an array of an empty type
    // name.
    if (type.size() > 2 && type.ends_with("[]")) {
        std::string item = type.substr(0, type.size() - 2);
        // These three have a definition only as array items; they are caught before the recursion,
        // which has no case for them by themselves.
        if (item == "binding" || item == "cue" || item == "pose") return array_of(def_ref(item));
        // A material inside an array may also be an object with offsets, unlike a single material
        // field, which takes a name or null.
        if (item == "material") return array_of(def_ref("material_slot"));
        return array_of(field(item));
    }
    if (type == "bool") return typed("boolean");
    if (type == "int") return typed("integer");
    if (type == "float") return typed("number");
    if (type == "string") return typed("string");
    // These type names are also the names of their definitions, so the reference uses them
    // unchanged.
    if (type == "vec2" || type == "vec3" || type == "rotation" || type == "parameters") return def_ref(type);
    if (type == "clip") return nullable("string", "a clip: the name of a file under audio/, without .ogg");
    if (type == "material") return nullable("string", "a material name");
    if (type == "object") return def_ref("path");
    // A field that holds a component is written as the path of its object. The names handled above
    // win over a registered type of the same name. The lookup includes types that scenes cannot
    // create, since a field may still point at one.
    if (TypeRegistry::global().find(type))
        return nullable("string", "the path of an object that carries a " + type);
    // A type not known here gets a description and no constraint, so the schema accepts whatever
    // value is given.
    return Value::object().set("description", type);
}

// The "const" on the type is what lets the "oneOf" in definitions() match a single branch. Just
// the type is required, so a scene may leave out fields it does not set.
Value component(const TypeInfo& t) {
    Value props = Value::object();
    props.set("type", Value::object().set("const", t.name));
    props.set("enabled", typed("boolean"));
    // Fields without a setter or the settable mark are left out, as scene_field() would refuse
    // them; static ones are left out as well.
    for (auto& f : t.fields)
        if (f.settable && f.set && !f.is_static) props.set(f.name, field(f.type()));
    return closed(std::move(props), {Value("type")});
}

// What a binding or a cue may call, so that an editor offers it: a type with operations, then one
// of that type's operations (for a cue's "sequence", one of its sequences).
Value calls(const std::vector<const TypeInfo*>& types, bool cue) {
    // One if/then pair for each type with operations. A pair whose "if" fails demands nothing, so
    // a given type is held to its own lists. An object without a type would match every "if", but
    // both users of this list require "type".
    Value each = Value::array();
    for (const TypeInfo* t : types) {
        if (t->ops.empty()) continue;
        Value ops = Value::array(), sequences = Value::array();
        for (auto& o : t->ops) {
            ops.push_back(o.name);
            // An operation that is a sequence lands in both lists, so a cue may name it under "op"
            // or under "sequence".
            if (o.sequence) sequences.push_back(o.name);
        }
        Value then = Value::object().set("op", Value::object().set("enum", std::move(ops)));
        if (cue) then.set("sequence", Value::object().set("enum", std::move(sequences)));
        each.push_back(Value::object()
                           .set("if", Value::object().set(
                                          "properties",
                                          Value::object().set("type", Value::object().set("const", t->name))))
                           .set("then", Value::object().set("properties", std::move(then))));
    }
    return each;
}

// Skips types without operations, just as calls() does, so each type offered here has a pair there
// that narrows its operations.
Value callable_types(const std::vector<const TypeInfo*>& types) {
    Value names = Value::array();
    for (const TypeInfo* t : types)
        if (!t->ops.empty()) names.push_back(t->name);
    return Value::object().set("enum", std::move(names));
}

Value definitions(std::vector<const TypeInfo*> types) {
    // Sorts its own copy of the list, so the order in the schema does not depend on the order in
    // which the registry lists the types.
    std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });
    Value defs = Value::object();
    defs.set("vec2", numbers(2));
    defs.set("vec3", numbers(3));
    // The two forms cannot both match, one being an array and the other an object, so "oneOf" is
    // never ambiguous. The object form needs all four numbers.
    defs.set("rotation",
             Value::object()
                 .set("description", "euler angles [pitch, yaw, roll] in degrees, or a quaternion")
                 .set("oneOf", Value::array({numbers(3), closed(Value::object()
                                                                    .set("x", typed("number"))
                                                                    .set("y", typed("number"))
                                                                    .set("z", typed("number"))
                                                                    .set("w", typed("number")),
                                                                {"x", "y", "z", "w"})})));
    defs.set("path", nullable("string", "\"/A/B\" from the top, \"./Child\" or \"../Sibling\" from this "
                                        "object, \"template:Name\"; null for none"));
    Value arg = Value::object().set("type", Value::array({Value("integer"), Value("string"), Value("null")}));
    // "op" is a plain string here; the "allOf" added at the end limits it to the operations of the
    // chosen type.
    defs.set("binding", closed(Value::object()
                                   .set("target", def_ref("path"))
                                   .set("type", callable_types(types))
                                   .set("op", typed("string"))
                                   .set("arg", arg),
                               {"target", "type", "op"})
                            .set("allOf", calls(types, false)));
    // Needs a time of zero or more, a target and a type, and through "anyOf" at least one of "op"
    // and "sequence". A cue with neither is refused; one with both passes this test.
    defs.set(
        "cue",
        Value::object()
            .set("type", "object")
            .set("properties", Value::object()
                                   .set("time", Value::object().set("type", "number").set("minimum", 0))
                                   .set("target", def_ref("path"))
                                   .set("type", callable_types(types))
                                   .set("op", typed("string"))
                                   .set("sequence", typed("string"))
                                   .set("arg", arg))
            .set("required", Value::array({Value("time"), Value("target"), Value("type")}))
            .set("anyOf", Value::array({Value::object().set("required", Value::array({Value("op")})),
                                        Value::object().set("required", Value::array({Value("sequence")}))}))
            .set("allOf", calls(types, true))
            .set("additionalProperties", false));
    // Parameter names are free, so the rule sits on "additionalProperties" and applies to every
    // key. "int" declares a parameter, while 3 or true declares it and gives it a value; other
    // strings are refused.
    defs.set(
        "parameters",
        Value::object()
            .set("type", "object")
            .set("description", "\"int\" or \"bool\" declares a parameter; a value declares and sets it")
            .set("additionalProperties",
                 Value::object().set(
                     "anyOf",
                     Value::array({Value::object().set("enum", Value::array({Value("int"), Value("bool")})),
                                   typed("integer"), typed("boolean")}))));
    // Just the parameter and its value are required, the value being an integer or a boolean. The
    // target, the movement and its duration may be left out.
    defs.set("pose",
             closed(Value::object()
                        .set("parameter", Value::object().set("type", "string").set("minLength", 1))
                        .set("value",
                             Value::object().set("type", Value::array({Value("integer"), Value("boolean")})))
                        .set("target", typed("string"))
                        .set("position", def_ref("vec3"))
                        .set("rotation", def_ref("rotation"))
                        .set("duration",
                             Value::object().set("type", "number").set("minimum", 0).set("maximum", 3600)),
                    {"parameter", "value"}));
    // Either a bare name, such as "road", or an object that adds offsets: {"material": "road",
    // "offsets": {"a": [0, 0.5]}}. The keys of "offsets" are free, and each value is a pair of
    // numbers. Null is not accepted here.
    defs.set("material_slot",
             Value::object().set(
                 "anyOf",
                 Value::array({typed("string"),
                               closed(Value::object()
                                          .set("material", typed("string"))
                                          .set("offsets", Value::object()
                                                              .set("type", "object")
                                                              .set("additionalProperties", def_ref("vec2"))),
                                      {"material"})})));
    Value unit = Value::object().set("type", "number").set("minimum", 0).set("maximum", 1);
    // Nothing is required, so an empty material is valid. "examples" merely suggests patterns and
    // other names pass too, whereas "scale" must be greater than zero, not just zero or more.
    defs.set(
        "material",
        closed(
            Value::object()
                .set("color", def_ref("vec3"))
                .set("pattern_color", def_ref("vec3"))
                .set("alpha", unit)
                .set("emissive", Value::object().set("type", "number").set("minimum", 0).set("maximum", 100))
                .set("night_glow",
                     Value::object().set("type", "number").set("minimum", 0).set("maximum", 100))
                .set("pattern", Value::object()
                                    .set("type", "string")
                                    .set("examples", Value::array({"road", "stripes", "checker", "windows",
                                                                   "grass", "water", "bricks", "zebra"})))
                .set("scale",
                     Value::object().set("type", "number").set("exclusiveMinimum", 0).set("maximum", 1e6))));
    // The name pattern repeats the check in Builder::objects(), and the two must agree. Uniqueness
    // among siblings is stated only in the description here; the loader enforces it. "children"
    // refers back to this same definition, which allows nesting to any depth.
    defs.set("object",
             closed(Value::object()
                        .set("name", Value::object()
                                         .set("type", "string")
                                         .set("minLength", 1)
                                         .set("pattern", "^[^/#:]+$")
                                         .set("description", "unique among its siblings; no '/', '#' or ':'"))
                        .set("tag", typed("string"))
                        .set("active", typed("boolean"))
                        .set("position", def_ref("vec3"))
                        .set("rotation", def_ref("rotation"))
                        .set("scale", def_ref("vec3"))
                        .set("components", array_of(def_ref("component")))
                        .set("children", array_of(def_ref("object"))),
                    {"name"}));

    Value names = Value::array();
    Value branches = Value::array();
    for (const TypeInfo* t : types) {
        names.push_back(t->name);
        // The prefix keeps a type's definition apart from the shared ones: a type named "material"
        // would become "component.material" and not overwrite "material".
        branches.push_back(def_ref("component." + t->name));
        defs.set("component." + t->name, component(*t));
    }
    // The enum first gives an editor the list of types and a plain message for an unknown one.
    defs.set("component",
             Value::object()
                 .set("type", "object")
                 .set("required", Value::array({Value("type")}))
                 .set("properties", Value::object().set("type", Value::object().set("enum", names)))
                 .set("oneOf", std::move(branches)));
    return defs;
}

} // namespace

Value scene_json_schema() {
    std::vector<const TypeInfo*> types;
    // The same test as in Builder::component(), so a type that the loader would refuse to create
    // is not offered.
    for (const TypeInfo* t : TypeRegistry::global().all())
        if (t->make) types.push_back(t);
    // Templates and objects have the same shape, so one fragment, copied, serves both.
    Value objects = array_of(def_ref("object"));
    return Value::object()
        .set("$schema", "https://json-schema.org/draft/2020-12/schema")
        .set("title", "busgame scene")
        .set("type", "object")
        .set("properties",
             Value::object()
                 .set("objects", objects)
                 .set("templates", objects)
                 .set("ambient_intensity", typed("number"))
                 .set("sky", typed("string"))
                 .set("materials",
                      Value::object().set("type", "object").set("additionalProperties", def_ref("material"))))
        .set("required", Value::array({Value("objects")}))
        .set("additionalProperties", false)
        .set("$defs", definitions(std::move(types)));
}

std::string scene_json_schema_text() {
    // Indents by two spaces and ends with a newline, ready to be written out as a text file.
    return to_nlohmann(scene_json_schema()).dump(2) + "\n";
}

} // namespace engine
