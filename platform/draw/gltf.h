#pragma once
// Models as glTF 2.0 binary files (.glb): meshes, materials, embedded images, the node tree,
// skins and animation clips, read into plain arrays the renderer uploads as they are. Our own
// small reader on the JSON parser we already have: every index and byte range is checked before
// it is used, so a bad file is an error naming the file and the place (a JSON pointer into its
// document), never a read past a buffer. No GL here; tests read models headless.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/value.h"
#include "platform/draw/view.h"

namespace engine::gltf {

// "file: /meshes/0/primitives/1/attributes/POSITION: accessor 9 is out of range (7 accessors)".
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Primitive {
    // Per vertex: 3 floats, 3 floats, 2 floats; joints and weights 4 each (empty unless skinned).
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint16_t> joints;
    std::vector<float> weights;
    std::vector<std::uint32_t> indices; // triangles; every index below the vertex count
    int material = -1;
    Vec3 min, max; // of the positions
    std::size_t vertex_count() const { return positions.size() / 3; }
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
};

struct MaterialInfo {
    std::string name;
    Vec3 base_color{1, 1, 1}; // linear
    double alpha = 1;
    Vec3 emissive;
    double metallic = 1, roughness = 1;
    bool blend = false, double_sided = false;
    int base_color_texture = -1; // index into textures
};

struct Image {
    std::string mime_type;
    std::vector<std::uint8_t> bytes; // encoded (PNG, JPEG), as stored
};

struct Texture {
    int image = -1;
};

struct Node {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vec3 translation;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    int mesh = -1, skin = -1;
    Value extras;
};

struct Skin {
    std::vector<int> joints;        // node indices
    std::vector<Mat4> inverse_bind; // one per joint
};

struct Channel {
    enum class Path { Translation, Rotation, Scale };
    enum class Interpolation { Linear, Step, CubicSpline };
    int node = -1;
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;  // rising
    std::vector<float> values; // 3 or 4 per key (times 3 for cubic splines: in-tangent, value, out-tangent)
};

struct Animation {
    std::string name;
    std::vector<Channel> channels;
    double duration = 0;
};

struct Model {
    std::string source; // the file, for messages
    std::vector<Node> nodes;
    std::vector<int> roots; // of the default scene, in order
    std::vector<Mesh> meshes;
    std::vector<MaterialInfo> materials;
    std::vector<Texture> textures;
    std::vector<Image> images;
    std::vector<Skin> skins;
    std::vector<Animation> animations;

    int find_node(std::string_view name) const;
    int find_animation(std::string_view name) const;
    int find_material(std::string_view name) const;
};

// Throws ModelError naming `source` and the place.
Model parse_glb(std::span<const std::uint8_t> bytes, const std::string& source);
Model read_glb(const std::filesystem::path& file);

// A node's local transform, at rest or posed.
struct Pose {
    Vec3 translation;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

// The rest pose of every node.
std::vector<Pose> rest_pose(const Model& model);
// Overwrites the nodes an animation moves with their values at `time` seconds (clamped to the
// clip; a looping caller wraps time itself).
void apply(const Animation& animation, double time, std::vector<Pose>& poses);
// Each node's transform to the model's root (parents before children is not assumed).
std::vector<Mat4> global_transforms(const Model& model, const std::vector<Pose>& poses);

} // namespace engine::gltf
