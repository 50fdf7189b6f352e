/*
 * Reads a binary glTF 2 file into a Model of plain arrays and indices, and works out where its
 * nodes stand at a moment of an animation. parse_glb cuts the container into a JSON and a binary
 * chunk, and a Reader then fills the Model section by section, so that an index can be checked
 * against what was read before it. What the reader refuses is thrown as a ModelError that names
 * the source and, inside the JSON, the place. To pose a model, take rest_pose, let apply overwrite
 * the nodes a clip moves, then turn the result into matrices with global_transforms; these steps
 * share the node index as their key.
 */
#include "platform/draw/gltf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/core/json_bridge.h"

namespace engine::gltf {

// Compares names exactly and returns the first match, so a later node with the same name can't be
// reached this way. The result indexes `nodes`, and equally the poses and matrices made from them;
// -1 means no such name.
int Model::find_node(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

// The same first-match search as find_node; check for -1 before indexing `animations`.
int Model::find_animation(std::string_view name) const {
    for (std::size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == name) return int(i);
    return -1;
}

int Model::find_material(std::string_view name) const {
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return int(i);
    return -1;
}

namespace {

// Four-letter tags as u32 reads them, lowest byte first: the bytes 67 6C 54 46 spell "glTF" and
// give 0x46546C67.
constexpr std::uint32_t kMagic = 0x46546C67, kJson = 0x4E4F534A, kBin = 0x004E4942;

// Copies the bytes instead of casting the pointer, because `p` may have any alignment. The caller
// must have made sure that four bytes are there.
std::uint32_t u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // glTF is little-endian, as every machine we build for
}

// Turns one parsed document into a Model. It keeps references to the source name and the document
// and a view of the binary chunk, so all three must outlive it. Use a Reader for one read() only,
// since read_buffers appends to `buffers_`.
class Reader {
public:
    Reader(const std::string& source, const Value& doc, std::span<const std::uint8_t> bin)
        : source_(source), doc_(doc), bin_(bin) {}

    Model read();

private:
    // `place` is the path of the faulty value from the document's root, built up by the callers;
    // an empty one stands for the root and prints as "/". A message reads like "car.glb:
    // /meshes/0/primitives: ...". Being noreturn, it lets callers use a value right after their
    // check.
    [[noreturn]] void fail(const std::string& place, const std::string& what) const {
        throw ModelError(source_ + ": " + (place.empty() ? "/" : place) + ": " + what);
    }

    // A missing key gives a shared empty array, so callers loop zero times without a special case.
    // It is static because a reference to it is returned. A key that is there with another type is
    // an error, not an empty list.
    const Value& array(const Value& parent, const char* key, const std::string& place) const {
        static const Value empty = Value::array();
        const Value* v = parent.find(key);
        if (!v) return empty;
        if (!v->is_array()) fail(place + "/" + key, std::string("expected an array, got ") + v->kind_name());
        return *v;
    }
    // Hands its argument back, so a check can be wrapped round the expression that fetches the
    // value, or called just for the check.
    const Value& object(const Value& v, const std::string& place) const {
        if (!v.is_object()) fail(place, std::string("expected an object, got ") + v.kind_name());
        return v;
    }
    // -1 when absent; otherwise an index below `count` into `what`.
    int index(const Value& parent, const char* key, const std::string& place, std::size_t count,
              const char* what, bool required = false) const {
        const Value* v = parent.find(key);
        std::string at = place + "/" + key;
        // A missing key is reported at the parent, since the key itself has no place in the
        // document.
        if (!v) {
            if (required) fail(place, std::string("\"") + key + "\" is missing");
            return -1;
        }
        return index_value(*v, at, count, what);
    }
    // Accepts 0 to count - 1: with three meshes, 2 passes while 3 and -1 throw. Code further on
    // indexes vectors with the result unchecked, so `count` must be the length of the very list
    // that will be indexed.
    int index_value(const Value& v, const std::string& at, std::size_t count, const char* what) const {
        if (!v.is_int()) fail(at, std::string("expected an index, got ") + v.kind_name());
        if (v.as_int() < 0 || std::uint64_t(v.as_int()) >= count)
            fail(at, std::string(what) + " " + std::to_string(v.as_int()) + " is out of range (" +
                         std::to_string(count) + " " + what + "s)");
        return int(v.as_int());
    }
    // The fallback stands in for a missing key only; a wrong type or a non-finite value throws.
    // Callers pass -1 as the fallback where a missing key must fail their own range check.
    double number(const Value& parent, const char* key, const std::string& place, double fallback) const {
        const Value* v = parent.find(key);
        if (!v) return fallback;
        if (!v->is_number()) fail(place + "/" + key, std::string("expected a number, got ") + v->kind_name());
        double d = v->as_number();
        if (!std::isfinite(d)) fail(place + "/" + key, "not a finite number");
        return d;
    }
    // A missing key and an empty string look the same to the caller.
    std::string string(const Value& parent, const char* key, const std::string& place) const {
        const Value* v = parent.find(key);
        if (!v) return {};
        if (!v->is_string()) fail(place + "/" + key, std::string("expected a string, got ") + v->kind_name());
        return v->as_string();
    }
    // Returns either nothing, when the key is missing, or exactly `n` finite numbers. Callers test
    // empty() and may then index up to n - 1.
    std::vector<double> numbers(const Value& parent, const char* key, const std::string& place,
                                std::size_t n) const {
        const Value* v = parent.find(key);
        if (!v) return {};
        std::string at = place + "/" + key;
        if (!v->is_array() || v->size() != n)
            fail(at, "expected an array of " + std::to_string(n) + " numbers");
        std::vector<double> out;
        for (std::size_t i = 0; i < n; ++i) {
            const Value& e = v->items()[i];
            if (!e.is_number() || !std::isfinite(e.as_number()))
                fail(at + "/" + std::to_string(i), "expected a number");
            out.push_back(e.as_number());
        }
        return out;
    }

    // Accessors, read out into plain numbers with every byte range checked.
    struct Accessor {
        int component = 0; // GL component type
        int width = 1;     // numbers per element
        bool normalized = false;
        std::size_t count = 0;
        const std::uint8_t* data = nullptr; // null: all zeros
        // Bytes from the start of one element to the start of the next, at least the element's own
        // size; it stays 0 when there is no data.
        std::size_t stride = 0;
        // Where the accessor stands in the JSON, for errors found later while its elements are
        // read.
        std::string place;
    };
    Accessor accessor(int i) const;
    std::vector<float> floats(int accessor_index, const std::string& used_at,
                              std::initializer_list<int> widths, bool allow_ints) const;
    std::vector<std::uint32_t> uints(int accessor_index, const std::string& used_at, int width) const;

    void read_buffers();
    void read_images(Model& m);
    void read_materials(Model& m);
    void read_meshes(Model& m);
    void read_nodes(Model& m);
    void read_skins(Model& m);
    void read_animations(Model& m);

    const std::string& source_;
    const Value& doc_;
    std::span<const std::uint8_t> bin_;
    // Views into `bin_`, not copies. read_buffers lets at most one entry in.
    std::vector<std::span<const std::uint8_t>> buffers_;
    // Lengths of the document's accessor and buffer view lists, taken by read_buffers. Until then
    // they are 0 and every index into those lists would be refused.
    std::size_t accessor_count_ = 0, view_count_ = 0;
};

// Bytes per number for a GL component type. 0 marks an unknown code, and accessor() relies on that
// to refuse it.
int component_size(int c) {
    switch (c) {
    case 5120: // byte
    case 5121: // unsigned byte
        return 1;
    case 5122: // short
    case 5123: // unsigned short
        return 2;
    case 5125: // unsigned int
    case 5126: // float
        return 4;
    default:
        return 0;
    }
}

// Numbers per element for a glTF type name. 0 covers unknown names and also the empty string that
// a missing "type" gives.
int type_width(const std::string& t) {
    static const std::pair<const char*, int> types[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                        {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (auto& [name, w] : types)
        if (t == name) return w;
    return 0;
}

// Reads one number as a double, copying the bytes since strides and offsets can leave them
// unaligned. A double holds each of these types exactly, so only the division of normalized
// integers can round. `component` must be a code that component_size knows.
double read_component(const std::uint8_t* p, int component, bool normalized) {
    switch (component) {
    case 5120: {
        std::int8_t v;
        std::memcpy(&v, p, 1);
        // Signed bytes run to -128, and -128 / 127 is about -1.008, so the clamp makes both -128
        // and -127 mean -1. The 16-bit case below does the same with -32768.
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case 5121:
        return normalized ? *p / 255.0 : *p;
    case 5122: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case 5123: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0 : v;
    }
    // `normalized` has no effect on 32-bit integers or on floats.
    case 5125: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Only the float code 5126 arrives here, because accessor() has refused codes outside the
    // list.
    default: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Checks accessor `i` and the buffer view behind it, and returns where its numbers lie without
// copying them. `i` must already be below `accessor_count_`. After this, element e at data + e *
// stride lies wholly inside the buffer for each e below count, so floats and uints read without
// further range checks.
Reader::Accessor Reader::accessor(int i) const {
    std::string place = "/accessors/" + std::to_string(i);
    const Value& a = object(doc_.find("accessors")->items()[std::size_t(i)], place);
    Accessor out;
    out.place = place;
    const Value* ct = a.find("componentType");
    if (!ct || !ct->is_int() || component_size(int(ct->as_int())) == 0)
        fail(place + "/componentType", "expected one of 5120, 5121, 5122, 5123, 5125, 5126");
    out.component = int(ct->as_int());
    out.width = type_width(string(a, "type", place));
    if (out.width == 0) fail(place + "/type", "expected SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3 or MAT4");
    // At least one element is demanded, which is what lets read_animations take the first and last
    // key time without a test. The upper limit bounds the memory that floats and uints ask for.
    const Value* count = a.find("count");
    if (!count || !count->is_int() || count->as_int() < 1 || count->as_int() > (1 << 22))
        fail(place + "/count", "expected a count from 1 to 4194304");
    out.count = std::size_t(count->as_int());
    // A value that is not a boolean counts as false here instead of throwing.
    if (const Value* n = a.find("normalized")) out.normalized = n->is_bool() && n->as_bool();
    // Refused, not ignored: without its sparse overrides the accessor would yield wrong values
    // silently.
    if (a.find("sparse")) fail(place + "/sparse", "sparse accessors are not read");
    // The tightly packed size: a VEC3 of floats takes 3 * 4 = 12 bytes.
    std::size_t element = std::size_t(component_size(out.component) * out.width);
    // Without a buffer view `data` stays null, which floats and uints turn into zeros.
    int v = index(a, "bufferView", place, view_count_, "buffer view");
    if (v < 0) {
        // All zeros; kept small, so a few bytes of JSON cannot ask for a gigabyte.
        if (out.count > 65536) fail(place + "/count", "too many elements for an accessor without data");
        return out;
    }
    std::string vplace = "/bufferViews/" + std::to_string(v);
    const Value& view = object(doc_.find("bufferViews")->items()[std::size_t(v)], vplace);
    int b = index(view, "buffer", vplace, buffers_.size(), "buffer", true);
    // Offsets and lengths stay doubles through the checks, so that adding huge values can't wrap
    // round as integers would. They are cast only once they are known to be whole, not negative
    // and inside the buffer. A missing byteLength becomes -1 and fails below.
    double voff = number(view, "byteOffset", vplace, 0), vlen = number(view, "byteLength", vplace, -1);
    double stride = number(view, "byteStride", vplace, 0), aoff = number(a, "byteOffset", place, 0);
    if (vlen < 0 || vlen != std::floor(vlen))
        fail(vplace + "/byteLength", "expected a whole number of bytes");
    if (voff < 0 || voff != std::floor(voff))
        fail(vplace + "/byteOffset", "expected a whole number of bytes");
    if (aoff < 0 || aoff != std::floor(aoff)) fail(place + "/byteOffset", "expected a whole number of bytes");
    auto& buf = buffers_[std::size_t(b)];
    // The view is checked against its buffer here and the elements against the view further down;
    // together they keep the elements inside the buffer.
    if (voff + vlen > double(buf.size()))
        fail(vplace, "bytes " + std::to_string(std::uint64_t(voff)) + " to " +
                         std::to_string(std::uint64_t(voff + vlen)) + " run past the end of buffer " +
                         std::to_string(b) + " (" + std::to_string(buf.size()) + " bytes)");
    // 0 stands for a missing stride and means tightly packed. A larger one interleaves attributes:
    // 12-byte positions in 32-byte vertices have a stride of 32.
    if (stride != 0 && (stride < double(element) || stride > 252 || stride != std::floor(stride)))
        fail(vplace + "/byteStride", "a stride of " + std::to_string(stride) + " does not fit elements of " +
                                         std::to_string(element) + " bytes");
    out.stride = stride != 0 ? std::size_t(stride) : element;
    // The last element needs only its own bytes, not a full stride. Three 12-byte elements 32
    // bytes apart end at 2 * 32 + 12 = 76, so an interleaved view may stop there and not at 96.
    double end = aoff + double(out.stride) * double(out.count - 1) + double(element);
    if (end > vlen)
        fail(place, std::to_string(out.count) + " elements from byte " + std::to_string(std::uint64_t(aoff)) +
                        " run past the end of buffer view " + std::to_string(v) + " (" +
                        std::to_string(std::uint64_t(vlen)) + " bytes)");
    // Points into the caller's bytes and is valid only as long as they are.
    out.data = buf.data() + std::size_t(voff) + std::size_t(aoff);
    return out;
}

// Copies an accessor into one flat array of count * width floats, element after element. `widths`
// lists the element sizes the caller can use, and `used_at` is the place blamed when the accessor
// is of the wrong kind for its use.
std::vector<float> Reader::floats(int i, const std::string& used_at, std::initializer_list<int> widths,
                                  bool allow_ints) const {
    Accessor a = accessor(i);
    if (std::find(widths.begin(), widths.end(), a.width) == widths.end())
        fail(used_at, "accessor " + std::to_string(i) + " has " + std::to_string(a.width) +
                          " numbers per element, which does not fit here");
    // With `allow_ints`, integers still have to be normalized: a texture coordinate may be stored
    // as 65535 meaning 1, but not as a raw count.
    if (a.component != 5126 && !(allow_ints && a.normalized))
        fail(used_at, "accessor " + std::to_string(i) + " must hold floats" +
                          (allow_ints ? " or normalized integers" : ""));
    std::vector<float> out(a.count * std::size_t(a.width), 0.0f);
    // An accessor without data is done here, as the array was made of zeros.
    if (!a.data) return out;
    int cs = component_size(a.component);
    for (std::size_t e = 0; e < a.count; ++e)
        for (int k = 0; k < a.width; ++k) {
            double d = read_component(a.data + e * a.stride + std::size_t(k * cs), a.component, a.normalized);
            // Refuses NaN and infinity, so the bounds, normals and matrices made from these arrays
            // start from finite numbers. The accessor is blamed, not its user, since the fault is
            // in the data.
            if (!std::isfinite(d)) fail(a.place, "element " + std::to_string(e) + " is not a finite number");
            out[e * std::size_t(a.width) + std::size_t(k)] = float(d);
        }
    return out;
}

// The counterpart of floats for joint numbers and triangle indices: unsigned types only and never
// normalized, as these values are used as indices. The result is flat, `width` numbers per
// element.
std::vector<std::uint32_t> Reader::uints(int i, const std::string& used_at, int width) const {
    Accessor a = accessor(i);
    if (a.width != width)
        fail(used_at, "accessor " + std::to_string(i) + " has " + std::to_string(a.width) +
                          " numbers per element, expected " + std::to_string(width));
    if (a.component != 5121 && a.component != 5123 && a.component != 5125)
        fail(used_at, "accessor " + std::to_string(i) + " must hold unsigned integers");
    if (a.normalized) fail(used_at, "accessor " + std::to_string(i) + " must not be normalized");
    std::vector<std::uint32_t> out(a.count * std::size_t(width), 0);
    if (!a.data) return out;
    int cs = component_size(a.component);
    // The values pass through a double, which holds each 32-bit unsigned integer exactly, so the
    // cast back loses nothing.
    for (std::size_t e = 0; e < a.count; ++e)
        for (int k = 0; k < width; ++k)
            out[e * std::size_t(width) + std::size_t(k)] = std::uint32_t(
                read_component(a.data + e * a.stride + std::size_t(k * cs), a.component, false));
    return out;
}

// Has to run before the other readers: they resolve views through `buffers_` and check indices
// against the two counts set at the end.
void Reader::read_buffers() {
    const Value& bs = array(doc_, "buffers", "");
    for (std::size_t i = 0; i < bs.size(); ++i) {
        std::string place = "/buffers/" + std::to_string(i);
        const Value& b = object(bs.items()[i], place);
        if (b.find("uri"))
            fail(place + "/uri", "only the file's own binary chunk is read, not outside buffers");
        if (i > 0) fail(place, "only one buffer, the file's binary chunk, is read");
        // The buffer may be shorter than the chunk, which is padded to a multiple of four bytes:
        // 1021 bytes of data sit in a chunk of 1024. A missing length becomes -1 and is refused.
        double len = number(b, "byteLength", place, -1);
        if (len < 0 || len > double(bin_.size()))
            fail(place + "/byteLength",
                 "expected at most the " + std::to_string(bin_.size()) + " bytes of the binary chunk");
        buffers_.push_back(bin_.subspan(0, std::size_t(len)));
    }
    accessor_count_ = array(doc_, "accessors", "").size();
    view_count_ = array(doc_, "bufferViews", "").size();
}

// Takes images out still encoded, with their MIME type beside them; nothing is decoded here.
// Textures follow in the same step because each one names an image by index, checked against the
// images just read.
void Reader::read_images(Model& m) {
    const Value& is = array(doc_, "images", "");
    for (std::size_t i = 0; i < is.size(); ++i) {
        std::string place = "/images/" + std::to_string(i);
        const Value& im = object(is.items()[i], place);
        if (im.find("uri")) fail(place + "/uri", "only images stored in the file are read");
        int v = index(im, "bufferView", place, view_count_, "buffer view", true);
        std::string vplace = "/bufferViews/" + std::to_string(v);
        const Value& view = object(doc_.find("bufferViews")->items()[std::size_t(v)], vplace);
        int b = index(view, "buffer", vplace, buffers_.size(), "buffer", true);
        double off = number(view, "byteOffset", vplace, 0), len = number(view, "byteLength", vplace, -1);
        if (off < 0 || len < 0 || off + len > double(buffers_[std::size_t(b)].size()))
            fail(vplace, "runs past the end of buffer " + std::to_string(b));
        Image out;
        out.mime_type = string(im, "mimeType", place);
        // The bytes are copied, so the Model does not depend on the file's buffer staying in
        // memory.
        auto bytes = buffers_[std::size_t(b)].subspan(std::size_t(off), std::size_t(len));
        out.bytes.assign(bytes.begin(), bytes.end());
        m.images.push_back(std::move(out));
    }
    const Value& ts = array(doc_, "textures", "");
    for (std::size_t i = 0; i < ts.size(); ++i) {
        std::string place = "/textures/" + std::to_string(i);
        Texture t;
        // A texture without a source keeps image -1, which users must test for.
        t.image = index(object(ts.items()[i], place), "source", place, m.images.size(), "image");
        m.textures.push_back(t);
    }
}

// Comes after the textures, whose count bounds baseColorTexture, and before the meshes, whose
// primitives name materials. Keys that are missing leave the defaults of MaterialInfo or the
// fallback given here.
void Reader::read_materials(Model& m) {
    const Value& ms = array(doc_, "materials", "");
    for (std::size_t i = 0; i < ms.size(); ++i) {
        std::string place = "/materials/" + std::to_string(i);
        const Value& mat = object(ms.items()[i], place);
        MaterialInfo out;
        out.name = string(mat, "name", place);
        if (const Value* pbr = mat.find("pbrMetallicRoughness")) {
            std::string pp = place + "/pbrMetallicRoughness";
            object(*pbr, pp);
            if (auto c = numbers(*pbr, "baseColorFactor", pp, 4); !c.empty()) {
                out.base_color = {c[0], c[1], c[2]};
                out.alpha = c[3];
            }
            // 1 is glTF's own default for both factors. It is applied only when the
            // pbrMetallicRoughness block exists; without the block MaterialInfo's initial values
            // stand.
            out.metallic = number(*pbr, "metallicFactor", pp, 1);
            out.roughness = number(*pbr, "roughnessFactor", pp, 1);
            if (const Value* t = pbr->find("baseColorTexture"))
                out.base_color_texture = index(object(*t, pp + "/baseColorTexture"), "index",
                                               pp + "/baseColorTexture", m.textures.size(), "texture", true);
        }
        if (auto e = numbers(mat, "emissiveFactor", place, 3); !e.empty()) out.emissive = {e[0], e[1], e[2]};
        // The strength scales the factor, so it must come after emissiveFactor is read. A factor
        // of (1, 0.5, 0) with strength 4 gives (4, 2, 0), which is how a colour gets above 1. A
        // missing strength counts as 1.
        if (const Value* ext = mat.find("extensions"))
            if (const Value* s = object(*ext, place + "/extensions").find("KHR_materials_emissive_strength"))
                out.emissive =
                    out.emissive * number(object(*s, place + "/extensions/KHR_materials_emissive_strength"),
                                          "emissiveStrength", place, 1);
        std::string mode = string(mat, "alphaMode", place);
        if (!mode.empty() && mode != "OPAQUE" && mode != "BLEND" && mode != "MASK")
            fail(place + "/alphaMode", "expected OPAQUE, BLEND or MASK");
        // MASK is accepted but leaves `blend` false, just as OPAQUE and a missing mode do.
        out.blend = mode == "BLEND";
        if (const Value* d = mat.find("doubleSided")) out.double_sided = d->is_bool() && d->as_bool();
        m.materials.push_back(std::move(out));
    }
}

// Makes each primitive a self-contained indexed triangle list. Positions, normals and indices are
// filled in even where the file leaves the last two out, while uvs, joints and weights may stay
// empty. It needs the accessor count and the materials.
void Reader::read_meshes(Model& m) {
    const Value& ms = array(doc_, "meshes", "");
    for (std::size_t i = 0; i < ms.size(); ++i) {
        std::string place = "/meshes/" + std::to_string(i);
        const Value& mesh = object(ms.items()[i], place);
        Mesh out;
        out.name = string(mesh, "name", place);
        const Value& prims = array(mesh, "primitives", place);
        if (prims.size() == 0) fail(place + "/primitives", "a mesh needs at least one primitive");
        for (std::size_t p = 0; p < prims.size(); ++p) {
            std::string pp = place + "/primitives/" + std::to_string(p);
            const Value& prim = object(prims.items()[p], pp);
            if (number(prim, "mode", pp, 4) != 4)
                fail(pp + "/mode", "only triangle lists (mode 4) are drawn");
            // Refused, not ignored, unlike the "weights" channels that read_animations skips.
            if (prim.find("targets")) fail(pp + "/targets", "morph targets are not read");
            const Value* attrs = prim.find("attributes");
            if (!attrs) fail(pp, "\"attributes\" is missing");
            object(*attrs, pp + "/attributes");
            std::string ap = pp + "/attributes";
            Primitive pr;
            int pos = index(*attrs, "POSITION", ap, accessor_count_, "accessor", true);
            pr.positions = floats(pos, ap + "/POSITION", {3}, false);
            // The positions set the vertex count, and every other attribute must supply exactly
            // that many values.
            std::size_t n = pr.vertex_count();
            // Sizes are in floats: 24 vertices need 72 for normals and 48 for texture coordinates.
            // Without this check the arrays could not share one vertex index.
            auto same_count = [&](const std::vector<float>& v, std::size_t width, const char* name) {
                if (v.size() != n * width)
                    fail(ap + "/" + name,
                         std::to_string(v.size() / width) + " values for " + std::to_string(n) + " vertices");
            };
            if (int a = index(*attrs, "NORMAL", ap, accessor_count_, "accessor"); a >= 0) {
                pr.normals = floats(a, ap + "/NORMAL", {3}, false);
                same_count(pr.normals, 3, "NORMAL");
            }
            if (int a = index(*attrs, "TEXCOORD_0", ap, accessor_count_, "accessor"); a >= 0) {
                pr.uvs = floats(a, ap + "/TEXCOORD_0", {2}, true);
                same_count(pr.uvs, 2, "TEXCOORD_0");
            }
            int ja = index(*attrs, "JOINTS_0", ap, accessor_count_, "accessor");
            int wa = index(*attrs, "WEIGHTS_0", ap, accessor_count_, "accessor");
            // True when exactly one of the two is present. Both or neither is fine.
            if ((ja < 0) != (wa < 0)) fail(ap, "JOINTS_0 and WEIGHTS_0 come together");
            if (ja >= 0) {
                auto j = uints(ja, ap + "/JOINTS_0", 4);
                if (j.size() != n * 4) fail(ap + "/JOINTS_0", "not one set of joints per vertex");
                for (auto v : j) {
                    // Guards the narrowing to 16 bits only. Whether the joint exists depends on
                    // the skin, which a mesh does not know, so read_skins checks that later.
                    if (v > 0xFFFF) fail(ap + "/JOINTS_0", "joint " + std::to_string(v) + " is out of range");
                    pr.joints.push_back(std::uint16_t(v));
                }
                pr.weights = floats(wa, ap + "/WEIGHTS_0", {4}, true);
                same_count(pr.weights, 4, "WEIGHTS_0");
            }
            if (int a = index(prim, "indices", pp, accessor_count_, "accessor"); a >= 0) {
                pr.indices = uints(a, pp + "/indices", 1);
                // Each index is proved to name a vertex here, because the normals below use the
                // indices without a check.
                for (std::size_t k = 0; k < pr.indices.size(); ++k)
                    if (pr.indices[k] >= n)
                        fail(pp + "/indices", "index " + std::to_string(pr.indices[k]) + " at " +
                                                  std::to_string(k) + " is past the " + std::to_string(n) +
                                                  " vertices");
            } else {
                // A primitive without indices uses its vertices in order, so users find an index
                // list in either case.
                for (std::uint32_t k = 0; k < n; ++k)
                    pr.indices.push_back(k);
            }
            if (pr.indices.size() % 3 != 0) fail(pp, "the indices are not whole triangles");
            // -1 when the primitive names no material.
            pr.material = index(prim, "material", pp, m.materials.size(), "material");
            if (pr.normals.empty()) {
                // Summed face normals, so a file without normals still lights.
                pr.normals.assign(n * 3, 0.0f);
                // The cross product is left at its full length, twice the triangle's area, so
                // large faces weigh more in a shared vertex. The triangle (0,0,0), (1,0,0),
                // (0,1,0) adds (0,0,1) to each of its corners; one with sides twice as long adds
                // (0,0,4).
                for (std::size_t t = 0; t + 2 < pr.indices.size(); t += 3) {
                    auto at = [&](std::size_t k) {
                        std::size_t v = pr.indices[t + k] * 3;
                        return Vec3{pr.positions[v], pr.positions[v + 1], pr.positions[v + 2]};
                    };
                    Vec3 f = cross(at(1) - at(0), at(2) - at(0));
                    for (std::size_t k = 0; k < 3; ++k)
                        for (std::size_t c = 0; c < 3; ++c)
                            pr.normals[pr.indices[t + k] * 3 + c] += float(c == 0 ? f.x : c == 1 ? f.y : f.z);
                }
                // Until here each entry is a sum over the faces that meet at the vertex; this
                // gives it unit length.
                for (std::size_t v = 0; v < n; ++v) {
                    Vec3 nn =
                        Vec3{pr.normals[v * 3], pr.normals[v * 3 + 1], pr.normals[v * 3 + 2]}.normalized();
                    pr.normals[v * 3] = float(nn.x), pr.normals[v * 3 + 1] = float(nn.y),
                                   pr.normals[v * 3 + 2] = float(nn.z);
                }
            }
            // The box starts inside out, at the largest double for min and its negative for max,
            // so the first vertex sets both. It can't stay that way, since an accessor has at
            // least one element. It is measured from the positions, without using any bounds the
            // file states.
            pr.min = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max()};
            pr.max = pr.min * -1.0;
            for (std::size_t v = 0; v < n; ++v) {
                pr.min = {std::min<double>(pr.min.x, pr.positions[v * 3]),
                          std::min<double>(pr.min.y, pr.positions[v * 3 + 1]),
                          std::min<double>(pr.min.z, pr.positions[v * 3 + 2])};
                pr.max = {std::max<double>(pr.max.x, pr.positions[v * 3]),
                          std::max<double>(pr.max.y, pr.positions[v * 3 + 1]),
                          std::max<double>(pr.max.z, pr.positions[v * 3 + 2])};
            }
            out.primitives.push_back(std::move(pr));
        }
        m.meshes.push_back(std::move(out));
    }
}

// Reads each node's own transform and its links to mesh, skin and children, then refuses loops and
// picks the scene's roots. Parents are not stored in the file; they are filled in from the
// children lists.
void Reader::read_nodes(Model& m) {
    const Value& ns = array(doc_, "nodes", "");
    // All nodes are made up front, because a child listed later in the file gets its parent set
    // before its own turn. It also keeps the reference `out` valid through the loop.
    m.nodes.resize(ns.size());
    for (std::size_t i = 0; i < ns.size(); ++i) {
        std::string place = "/nodes/" + std::to_string(i);
        const Value& n = object(ns.items()[i], place);
        Node& out = m.nodes[i];
        out.name = string(n, "name", place);
        if (auto t = numbers(n, "translation", place, 3); !t.empty()) out.translation = {t[0], t[1], t[2]};
        if (auto r = numbers(n, "rotation", place, 4); !r.empty())
            out.rotation = Quat{r[0], r[1], r[2], r[3]}.normalized();
        if (auto s = numbers(n, "scale", place, 3); !s.empty()) out.scale = {s[0], s[1], s[2]};
        // Comes after the three separate parts and overwrites them if a node has both.
        if (auto mat = numbers(n, "matrix", place, 16); !mat.empty()) {
            // Column-major, taken apart into translation, rotation and scale (no shear).
            auto col = [&](int c) {
                // Column c starts at number 4c, so the translation is numbers 12 to 14. The fourth
                // number of each column is not used.
                return Vec3{mat[std::size_t(c * 4)], mat[std::size_t(c * 4 + 1)],
                            mat[std::size_t(c * 4 + 2)]};
            };
            Vec3 x = col(0), y = col(1), z = col(2);
            out.translation = col(3);
            out.scale = {x.length(), y.length(), z.length()};
            // Must come before the division below, which would otherwise divide by zero.
            if (out.scale.x <= 0 || out.scale.y <= 0 || out.scale.z <= 0)
                fail(place + "/matrix", "a zero scale");
            x = x * (1 / out.scale.x), y = y * (1 / out.scale.y), z = z * (1 / out.scale.z);
            // From rotation matrix to quaternion. The branches pick a component that is not near
            // zero to divide by. A quarter turn round z has the trace 0 + 0 + 1 = 1, so s = 2 *
            // sqrt(2) = 2.83, and both z = 2 / 2.83 and w = 0.25 * 2.83 come to 0.707.
            double tr = x.x + y.y + z.z;
            Quat q;
            if (tr > 0) {
                double s = std::sqrt(tr + 1) * 2;
                q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25 * s};
            } else if (x.x > y.y && x.x > z.z) {
                // Here x is the largest of the three. A half turn round x has the trace 1 - 1 - 1
                // = -1, for which the first branch would divide by zero; here s = 2 * sqrt(4) = 4
                // and q = (1, 0, 0, 0).
                double s = std::sqrt(1 + x.x - y.y - z.z) * 2;
                q = {0.25 * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
            } else if (y.y > z.z) {
                double s = std::sqrt(1 + y.y - x.x - z.z) * 2;
                q = {(y.x + x.y) / s, 0.25 * s, (z.y + y.z) / s, (z.x - x.z) / s};
            } else {
                double s = std::sqrt(1 + z.z - x.x - y.y) * 2;
                q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25 * s, (x.y - y.x) / s};
            }
            out.rotation = q.normalized();
        }
        out.mesh = index(n, "mesh", place, m.meshes.size(), "mesh");
        const Value* skin = n.find("skin");
        if (skin) {
            // The skins are read after the nodes, so the index is checked against the length of
            // the JSON list instead of `m.skins`.
            std::size_t skins = array(doc_, "skins", "").size();
            out.skin = index_value(*skin, place + "/skin", skins, "skin");
            // read_skins looks up the mesh of each skinned node without testing for -1, and
            // depends on this.
            if (out.mesh < 0) fail(place + "/skin", "a skin without a mesh");
        }
        if (const Value* e = n.find("extras")) out.extras = *e;
        const Value& kids = array(n, "children", place);
        for (std::size_t k = 0; k < kids.size(); ++k) {
            std::string kp = place + "/children/" + std::to_string(k);
            int c = index_value(kids.items()[k], kp, ns.size(), "node");
            // A parent already set means that the child was listed before, by another node or
            // twice by this one. The test against `i` catches a node listing itself, whose parent
            // is not set yet at that point.
            if (m.nodes[std::size_t(c)].parent >= 0 || c == int(i))
                fail(kp, "node " + std::to_string(c) + " has more than one parent");
            m.nodes[std::size_t(c)].parent = int(i);
            out.children.push_back(c);
        }
    }
    // A parent chain longer than the node count is a loop.
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        int p = m.nodes[i].parent;
        // Reaching `i` again finds a loop that the node is part of. The step limit ends the walk
        // for a node that merely hangs below a loop, which would otherwise go round for ever.
        for (std::size_t steps = 0; p >= 0; ++steps) {
            if (steps > m.nodes.size() || p == int(i))
                fail("/nodes/" + std::to_string(i), "the node is its own ancestor");
            p = m.nodes[std::size_t(p)].parent;
        }
    }
    const Value& scenes = array(doc_, "scenes", "");
    // The roots come from the scene the document names, else from its first scene. Only a document
    // without scenes falls back to every node that has no parent.
    int scene = index(doc_, "scene", "", scenes.size(), "scene");
    if (scene < 0 && scenes.size() > 0) scene = 0;
    if (scene >= 0) {
        std::string sp = "/scenes/" + std::to_string(scene);
        const Value& roots = array(object(scenes.items()[std::size_t(scene)], sp), "nodes", sp);
        for (std::size_t k = 0; k < roots.size(); ++k) {
            std::string kp = sp + "/nodes/" + std::to_string(k);
            int r = index_value(roots.items()[k], kp, m.nodes.size(), "node");
            // Drawing a node both as a root and below its parent would place it twice.
            if (m.nodes[std::size_t(r)].parent >= 0) fail(kp, "node " + std::to_string(r) + " is not a root");
            m.roots.push_back(r);
        }
    } else {
        for (std::size_t i = 0; i < m.nodes.size(); ++i)
            if (m.nodes[i].parent < 0) m.roots.push_back(int(i));
    }
}

// Runs after meshes and nodes, because it ends by checking each skinned node's mesh against its
// skin.
void Reader::read_skins(Model& m) {
    const Value& ss = array(doc_, "skins", "");
    for (std::size_t i = 0; i < ss.size(); ++i) {
        std::string place = "/skins/" + std::to_string(i);
        const Value& s = object(ss.items()[i], place);
        Skin out;
        const Value& js = array(s, "joints", place);
        if (js.size() == 0) fail(place + "/joints", "a skin needs at least one joint");
        for (std::size_t k = 0; k < js.size(); ++k)
            out.joints.push_back(
                index_value(js.items()[k], place + "/joints/" + std::to_string(k), m.nodes.size(), "node"));
        // Without inverseBindMatrices each joint keeps a default-made Mat4, so `inverse_bind` and
        // `joints` have the same length either way.
        out.inverse_bind.assign(out.joints.size(), Mat4{});
        if (int a = index(s, "inverseBindMatrices", place, accessor_count_, "accessor"); a >= 0) {
            auto mats = floats(a, place + "/inverseBindMatrices", {16}, false);
            // More matrices than joints are accepted and the extra ones are ignored.
            if (mats.size() < out.joints.size() * 16)
                fail(place + "/inverseBindMatrices", "fewer matrices than joints");
            // The 16 numbers are copied in the file's order, column by column, with no
            // transposing.
            for (std::size_t k = 0; k < out.joints.size(); ++k)
                std::copy_n(mats.begin() + std::ptrdiff_t(k * 16), 16, out.inverse_bind[k].m.begin());
        }
        m.skins.push_back(std::move(out));
    }
    // A vertex's joint number counts within the skin's joint list, not among the nodes: with
    // joints {7, 9, 4}, the value 2 means node 4. That is why the range can be tested only here,
    // for each pair of mesh and skin that some node brings together.
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const Node& n = m.nodes[i];
        if (n.skin < 0) continue;
        std::size_t joints = m.skins[std::size_t(n.skin)].joints.size();
        for (std::size_t p = 0; p < m.meshes[std::size_t(n.mesh)].primitives.size(); ++p) {
            const Primitive& pr = m.meshes[std::size_t(n.mesh)].primitives[p];
            if (pr.joints.empty())
                fail("/meshes/" + std::to_string(n.mesh) + "/primitives/" + std::to_string(p),
                     "skinned by node " + std::to_string(i) + " but has no JOINTS_0");
            for (auto j : pr.joints)
                if (j >= joints)
                    fail("/meshes/" + std::to_string(n.mesh) + "/primitives/" + std::to_string(p) +
                             "/attributes/JOINTS_0",
                         "joint " + std::to_string(j) + " is past the " + std::to_string(joints) +
                             " joints of skin " + std::to_string(n.skin));
        }
    }
}

// Each kept channel gets its own copy of its sampler's times and values, so a sampler shared by
// two channels is stored twice. Samplers are read only through channels, so one that no channel
// uses is not checked.
void Reader::read_animations(Model& m) {
    const Value& as = array(doc_, "animations", "");
    for (std::size_t i = 0; i < as.size(); ++i) {
        std::string place = "/animations/" + std::to_string(i);
        const Value& a = object(as.items()[i], place);
        Animation out;
        out.name = string(a, "name", place);
        const Value& samplers = array(a, "samplers", place);
        const Value& channels = array(a, "channels", place);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            std::string cp = place + "/channels/" + std::to_string(c);
            const Value& ch = object(channels.items()[c], cp);
            const Value* target = ch.find("target");
            if (!target) fail(cp, "\"target\" is missing");
            object(*target, cp + "/target");
            std::string path = string(*target, "path", cp + "/target");
            Channel o;
            if (path == "translation")
                o.path = Channel::Path::Translation;
            else if (path == "rotation")
                o.path = Channel::Path::Rotation;
            else if (path == "scale")
                o.path = Channel::Path::Scale;
            else if (path == "weights")
                continue; // morph weights: no morph targets are drawn
            else
                fail(cp + "/target/path", "expected translation, rotation, scale or weights");
            o.node = index(*target, "node", cp + "/target", m.nodes.size(), "node");
            if (o.node < 0) continue; // a channel for an extension's target
            int si = index(ch, "sampler", cp, samplers.size(), "sampler", true);
            std::string sp = place + "/samplers/" + std::to_string(si);
            const Value& s = object(samplers.items()[std::size_t(si)], sp);
            std::string interp = string(s, "interpolation", sp);
            // A missing interpolation means linear.
            if (interp.empty() || interp == "LINEAR")
                o.interpolation = Channel::Interpolation::Linear;
            else if (interp == "STEP")
                o.interpolation = Channel::Interpolation::Step;
            else if (interp == "CUBICSPLINE")
                o.interpolation = Channel::Interpolation::CubicSpline;
            else
                fail(sp + "/interpolation", "expected LINEAR, STEP or CUBICSPLINE");
            o.times =
                floats(index(s, "input", sp, accessor_count_, "accessor", true), sp + "/input", {1}, false);
            // Equal neighbours are allowed and make a jump; only going backwards is refused, since
            // find_key searches the times by halving and needs them sorted.
            for (std::size_t k = 1; k < o.times.size(); ++k)
                if (o.times[k] < o.times[k - 1])
                    fail(sp + "/input", "the key times go backwards at key " + std::to_string(k));
            // With the times in order, testing the first is enough to cover the rest.
            if (o.times.front() < 0) fail(sp + "/input", "a key before time 0");
            int width = o.path == Channel::Path::Rotation ? 4 : 3;
            // Rotations may be stored as normalized integers, as their components lie within -1 to
            // 1. Translations and scales must be floats.
            o.values = floats(index(s, "output", sp, accessor_count_, "accessor", true), sp + "/output",
                              {width}, o.path == Channel::Path::Rotation);
            // Cubic keys store three values each: the tangent coming in, the value and the tangent
            // going out. Five rotation keys then need 5 * 3 * 4 = 60 numbers, against 20 for
            // linear or step. apply indexes by this layout without a check.
            std::size_t per = o.interpolation == Channel::Interpolation::CubicSpline ? 3 : 1;
            if (o.values.size() != o.times.size() * per * std::size_t(width))
                fail(sp + "/output", std::to_string(o.values.size() / std::size_t(width)) + " values for " +
                                         std::to_string(o.times.size()) + " key times");
            // The clip lasts until the latest key of its kept channels, counted from time 0 and
            // not from the first key.
            out.duration = std::max(out.duration, double(o.times.back()));
            out.channels.push_back(std::move(o));
        }
        m.animations.push_back(std::move(out));
    }
}

// Checks that the document is glTF 2 and asks for nothing unknown before reading any content.
Model Reader::read() {
    object(doc_, "");
    const Value* asset = doc_.find("asset");
    if (!asset || !asset->is_object()) fail("/asset", "missing: not a glTF document");
    std::string version = string(*asset, "version", "/asset");
    // Looks at the first character only, so "2.0" passes and so does any other version beginning
    // with 2.
    if (version.empty() || version[0] != '2')
        fail("/asset/version", "version \"" + version + "\" is not glTF 2");
    const Value& required = array(doc_, "extensionsRequired", "");
    // A file that requires an extension can't be shown properly without it, so it is refused.
    // Extensions it merely uses are not looked at here.
    for (std::size_t i = 0; i < required.size(); ++i) {
        const Value& e = required.items()[i];
        if (!e.is_string() || e.as_string() != "KHR_materials_emissive_strength")
            fail("/extensionsRequired/" + std::to_string(i),
                 "requires an extension that is not read: " + (e.is_string() ? e.as_string() : to_json(e)));
    }
    Model m;
    m.source = source_;
    // The order matters: images and textures resolve through the buffers, materials count the
    // textures, meshes count the materials, nodes count the meshes, skins need nodes and meshes,
    // and animations need the nodes. Moved ahead of what it needs, a reader would refuse valid
    // indices because the list is still empty.
    read_buffers();
    read_images(m);
    read_materials(m);
    read_meshes(m);
    read_nodes(m);
    read_skins(m);
    read_animations(m);
    return m;
}

} // namespace

// The container is a 12-byte header (tag, version, total length) followed by chunks, each with 8
// bytes of length and type before its data. The Model gets copies, so `bytes` may be freed once
// this returns.
Model parse_glb(std::span<const std::uint8_t> bytes, const std::string& source) {
    // Builds the error for the caller to throw, unlike Reader::fail, which throws by itself.
    auto fail = [&](const std::string& what) -> ModelError { return ModelError(source + ": " + what); };
    // 20 bytes are the file header and the first chunk's header, so the reads up to byte 12 below
    // stay inside.
    if (bytes.size() < 20)
        throw fail("too short for a glTF binary file (" + std::to_string(bytes.size()) + " bytes)");
    if (u32(bytes.data()) != kMagic) throw fail("not a glTF binary file (no \"glTF\" at its start)");
    if (u32(bytes.data() + 4) != 2)
        throw fail("glTF binary version " + std::to_string(u32(bytes.data() + 4)) + ", expected 2");
    // From here the stated length is the limit, so bytes after it are ignored.
    std::size_t total = u32(bytes.data() + 8);
    if (total > bytes.size())
        throw fail("the header says " + std::to_string(total) + " bytes, the file has " +
                   std::to_string(bytes.size()));
    std::span<const std::uint8_t> json, bin;
    std::size_t at = 12;
    // Stops when fewer than 8 bytes are left, too few for another chunk header.
    for (int chunk = 0; at + 8 <= total; ++chunk) {
        std::size_t len = u32(bytes.data() + at), type = u32(bytes.data() + at + 4);
        // The subtraction can't wrap below zero, because the loop condition holds at + 8 <= total.
        // Adding `len` to `at` instead would lean on the sum not overflowing.
        if (len > total - at - 8)
            throw fail("chunk " + std::to_string(chunk) + " at byte " + std::to_string(at) +
                       " runs past the end");
        auto data = bytes.subspan(at + 8, len);
        if (chunk == 0 && type != kJson) throw fail("the first chunk is not the JSON chunk");
        if (chunk == 0) json = data;
        // Binary data counts only as the second chunk; other chunks are stepped over. Without one
        // `bin` stays empty, and only a buffer of length 0 then passes read_buffers.
        if (chunk == 1 && type == kBin) bin = data;
        at += 8 + len;
    }
    // Reached when the stated length leaves no room for a chunk, as with 12, or when the JSON
    // chunk has no bytes.
    if (json.empty()) throw fail("no JSON chunk");
    Value doc;
    // The parser's own exceptions don't carry the file's name, so they are thrown again as a
    // ModelError that does.
    try {
        doc = parse_value(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
    } catch (const std::exception& e) {
        throw fail(std::string("JSON chunk: ") + e.what());
    }
    return Reader(source, doc, bin).read();
}

// Loads the whole file into memory before parsing; the buffer goes away on return, leaving only
// what the Model copied. The path becomes the source name in errors.
Model read_glb(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelError(file.string() + ": cannot be read");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_glb(bytes, file.string());
}

// One pose per node at the node's index, as the file places it. Start from a fresh copy for each
// moment: apply changes only the nodes its clip has channels for, so others would keep what an
// earlier clip gave them.
std::vector<Pose> rest_pose(const Model& model) {
    std::vector<Pose> out;
    out.reserve(model.nodes.size());
    for (const Node& n : model.nodes)
        out.push_back({n.translation, n.rotation, n.scale});
    return out;
}

namespace {

// The key span holding `t` and how far into it; past the ends it holds the end key. The ends
// are tested in the keys' own precision: a time just short of the last key that rounds onto it
// would otherwise find no span.
std::pair<std::size_t, double> find_key(const std::vector<float>& times, double t) {
    // With keys at 0, 0.5 and 1, the time 0.75 gives span 1 and the fraction (0.75 - 0.5) / 0.5 =
    // 0.5. `times` must not be empty.
    float ft = float(t);
    if (times.size() == 1 || ft <= times.front()) return {0, 0};
    if (ft >= times.back()) return {times.size() - 1, 0};
    // Finds the first key later than the time and steps back one. Where keys share a time the last
    // of them wins: for keys 0, 1, 1, 2 at time 1 the result is key 2, so a jump shows its new
    // value. The tests above make sure that a key exists on both sides.
    auto it = std::upper_bound(times.begin(), times.end(), ft);
    std::size_t k = std::size_t(it - times.begin()) - 1;
    double span = times[k + 1] - times[k];
    return {k, span > 0 ? (t - times[k]) / span : 0};
}

} // namespace

// Sets the poses of the nodes the clip moves to their state at `time` seconds, replacing the old
// parts, not blending with them. Time is not wrapped: before the first key or after the last the
// end key holds, so a caller that loops a clip must wrap the time itself.
void apply(const Animation& animation, double time, std::vector<Pose>& poses) {
    for (const Channel& c : animation.channels) {
        // Channels that point past `poses` are skipped, so a shorter list is left partly posed
        // instead of being overrun.
        if (c.node < 0 || std::size_t(c.node) >= poses.size() || c.times.empty()) continue;
        std::size_t w = c.path == Channel::Path::Rotation ? 4 : 3;
        bool cubic = c.interpolation == Channel::Interpolation::CubicSpline;
        auto [k, f] = find_key(c.times, time);
        // A fraction of 0 makes the blends below return key k itself, which holds it until the
        // next key.
        if (c.interpolation == Channel::Interpolation::Step) f = 0;
        // Points at the `w` numbers of one key. For cubic channels part 0 is the incoming tangent,
        // 1 the value and 2 the outgoing one: key 2, part 1 of a rotation starts at (2 * 3 + 1) *
        // 4 = 28. Other channels ignore `part`.
        auto value = [&](std::size_t key, std::size_t part) {
            return &c.values[(cubic ? key * 3 + part : key) * w];
        };
        // At the last key there is no next one, so it stands in for itself, and cubic channels
        // then take the plain branch below.
        std::size_t next = std::min(k + 1, c.times.size() - 1);
        double v[4];
        // The cubic Hermite curve. Tangents are per second, so they are scaled by the span's
        // length `dt`. At f = 0 the weights leave only p0 and at f = 1 only p1; halfway they are
        // 0.5 and 0.5 for the values, 0.125 and -0.125 for the tangents.
        if (cubic && next != k) {
            double dt = c.times[next] - c.times[k], t2 = f * f, t3 = t2 * f;
            const float *p0 = value(k, 1), *m0 = value(k, 2), *p1 = value(next, 1), *m1 = value(next, 0);
            for (std::size_t i = 0; i < w; ++i)
                v[i] = (2 * t3 - 3 * t2 + 1) * p0[i] + (t3 - 2 * t2 + f) * dt * m0[i] +
                       (-2 * t3 + 3 * t2) * p1[i] + (t3 - t2) * dt * m1[i];
        } else {
            const float *a = value(k, cubic ? 1 : 0), *b = value(next, cubic ? 1 : 0);
            // Rotations turn along the arc between the two keys; mixing their four numbers
            // linearly would make the turning speed uneven.
            if (c.path == Channel::Path::Rotation) {
                Quat q = slerp(Quat{a[0], a[1], a[2], a[3]}, Quat{b[0], b[1], b[2], b[3]}, f);
                v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
            } else {
                for (std::size_t i = 0; i < w; ++i)
                    v[i] = a[i] + (b[i] - a[i]) * f;
            }
        }
        // Only the channel's own part of the pose is written. Rotations are brought back to unit
        // length, because the cubic curve treats the four numbers separately and leaves it.
        Pose& p = poses[std::size_t(c.node)];
        if (c.path == Channel::Path::Translation)
            p.translation = {v[0], v[1], v[2]};
        else if (c.path == Channel::Path::Scale)
            p.scale = {v[0], v[1], v[2]};
        else
            p.rotation = Quat{v[0], v[1], v[2], v[3]}.normalized();
    }
}

// Matrices from each node's space to the model's, at the node's index. `poses` must have an entry
// for every node, as rest_pose makes it, since it is indexed unchecked.
std::vector<Mat4> global_transforms(const Model& model, const std::vector<Pose>& poses) {
    std::vector<Mat4> out(model.nodes.size());
    // Parents first, by walking down from each root; the reader has refused loops.
    std::vector<int> stack;
    // Starts from every node without a parent and not from `model.roots`, so nodes outside the
    // chosen scene get their matrix too.
    for (std::size_t i = 0; i < model.nodes.size(); ++i)
        if (model.nodes[i].parent < 0) stack.push_back(int(i));
    // A child is pushed only after its parent's matrix is written, so out[parent] is ready
    // whenever it is read. The order among siblings does not matter.
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        const Pose& p = poses[std::size_t(n)];
        Mat4 local = Mat4::trs(p.translation, p.rotation, p.scale);
        int parent = model.nodes[std::size_t(n)].parent;
        // The parent goes on the left, so that the node's own transform acts first: a child at
        // (1,0,0) under an unturned, unscaled parent at (0,2,0) ends up at (1,2,0).
        out[std::size_t(n)] = parent >= 0 ? out[std::size_t(parent)] * local : local;
        for (int c : model.nodes[std::size_t(n)].children)
            stack.push_back(c);
    }
    return out;
}

} // namespace engine::gltf
