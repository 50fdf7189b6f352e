/*
 * Checks the glTF reader against models built in code and against the model files in the source
 * tree. The built arm is parsed once as it stands, then posed by its clip, with the results
 * compared to values worked out by hand. The error tests start from the same arm and spoil either
 * one piece of its document or the bytes of its container, expecting a ModelError each time. The
 * last test runs real files through both reading and preparation.
 */
#include "platform/draw/gltf.h"

#include <gtest/gtest.h>

#include <functional>

#include "glb_builder.h"
#include "platform/draw/model_library.h"

using namespace engine;
using namespace engine::gltf;
using nlohmann::json;
using test::Glb;
using test::skinned_arm;

namespace {

// The sizes are asserted rather than expected, since the lines after them index into those lists
// and must not run when they are empty.
TEST(Gltf, ReadsMeshesMaterialsTreeSkinsAndClips) {
    gltf::Model m = parse_glb(skinned_arm().bytes(), "arm.glb");
    ASSERT_EQ(m.nodes.size(), 4u);
    EXPECT_EQ(m.roots, std::vector<int>{0});
    EXPECT_EQ(m.find_node("elbow"), 2);
    EXPECT_EQ(m.nodes[2].parent, 1);
    EXPECT_EQ(m.nodes[1].parent, 0);
    ASSERT_EQ(m.meshes.size(), 1u);
    const Primitive& p = m.meshes[0].primitives[0];
    EXPECT_EQ(p.vertex_count(), 3u);
    EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // Joints are stored flat, four to a vertex, so entry 8 is the first slot of vertex 2.
    EXPECT_EQ(p.joints[8], 1);
    EXPECT_EQ(p.max.y, 2.0);
    ASSERT_EQ(m.find_material("paint"), 0);
    // Exact comparison works because these factors are sums of powers of two and survive a trip
    // through float.
    EXPECT_EQ(m.materials[0].base_color, (Vec3{0.5, 0.25, 0.125}));
    EXPECT_EQ(m.materials[0].emissive, (Vec3{1, 0.5, 0}));
    EXPECT_EQ(m.materials[0].metallic, 0.0);
    ASSERT_EQ(m.skins.size(), 1u);
    EXPECT_EQ(m.skins[0].joints, (std::vector<int>{1, 2}));
    // glTF stores matrices by column: the -1 is number 13 of the second matrix, which is row 1 of
    // column 3, the y translation.
    EXPECT_FLOAT_EQ(m.skins[0].inverse_bind[1].at(1, 3), -1.0f);
    ASSERT_EQ(m.find_animation("bend"), 0);
    EXPECT_DOUBLE_EQ(m.animations[0].duration, 1.0);
}

// Follows the order a pose is built in: rest_pose gives every node its own transform, apply
// overwrites what the clip drives, and global_transforms carries parents down to children.
TEST(Gltf, ClipsPoseTheJointsAndTheTreeComposesThem) {
    gltf::Model m = parse_glb(skinned_arm().bytes(), "arm.glb");
    const Animation& bend = m.animations[0];
    // (time, where a point one metre above the elbow ends up): the clip turns it about z, by
    // slerp between its keys, and holds its ends.
    double h = std::sqrt(0.5);
    // At half a second the turn is 45 degrees: (0, 1, 0) becomes (-h, h, 0), and the elbow's
    // height of one metre makes it (-h, 1 + h, 0).
    struct Case {
        double time;
        Vec3 tip;
    };
    // Just short of the last key, closer than a float tells apart: its end, read from within the keys.
    for (Case k : {Case{0, {0, 2, 0}}, Case{0.5, {-h, 1 + h, 0}}, Case{1 - 1e-9, {-1, 1, 0}},
                   Case{1, {-1, 1, 0}}, Case{5, {-1, 1, 0}}}) {
        // A fresh rest pose for each time, so no case depends on the one before it.
        std::vector<Pose> poses = rest_pose(m);
        apply(bend, k.time, poses);
        Vec3 tip = global_transforms(m, poses)[2].transform_point({0, 1, 0});
        EXPECT_NEAR(tip.x, k.tip.x, 1e-5) << "at " << k.time;
        EXPECT_NEAR(tip.y, k.tip.y, 1e-5) << "at " << k.time;
    }
    // Skinning the arm's vertex with joint 1's matrix (global times inverse bind) at the rest pose
    // leaves it where it was.
    std::vector<Pose> rest = rest_pose(m);
    auto global = global_transforms(m, rest);
    // Node 2 is joint 1 of the skin, hence the two different indices. The inverse bind takes (0,
    // 2, 0) down to (0, 1, 0) and the global transform lifts it back.
    Mat4 joint = global[2] * m.skins[0].inverse_bind[1];
    Vec3 v = joint.transform_point({0, 2, 0});
    EXPECT_NEAR(v.y, 2.0, 1e-6);
}

TEST(Gltf, BadFilesNameTheFileAndThePlace) {
    // (what is broken, the text the error must contain)
    struct Case {
        const char* what;
        // Edits the document or its chunk before encoding, so the container around the damage is
        // still well formed.
        std::function<void(Glb&)> breaks;
        const char* message;
    };
    std::vector<Case> cases = {
        {"accessor index past the end",
         [](Glb& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 99; },
         "/meshes/0/primitives/0/attributes/POSITION: accessor 99 is out of range"},
        {"view past the buffer", [](Glb& g) { g.doc["bufferViews"][0]["byteLength"] = 4000; },
         "/bufferViews/0: bytes 0 to 4000 run past the end of buffer 0"},
        {"accessor past its view", [](Glb& g) { g.doc["accessors"][0]["count"] = 30; },
         "/accessors/0: 30 elements from byte 0 run past the end of buffer view 0"},
        {"stride smaller than an element", [](Glb& g) { g.doc["bufferViews"][0]["byteStride"] = 4; },
         "/bufferViews/0/byteStride"},
        {"index past the vertices",
         [](Glb& g) {
             // The new list is added as a further accessor; the three vertices are untouched, so
             // only the 7 is out of range.
             g.doc["meshes"][0]["primitives"][0]["indices"] =
                 g.accessor<std::uint16_t>({0, 1, 7}, 5123, "SCALAR", 3);
         },
         "/meshes/0/primitives/0/indices: index 7 at 2 is past the 3 vertices"},
        {"joint past the skin",
         [](Glb& g) {
             // The third vertex still names joint 1. The matrices go too, as two of them for one
             // joint would be a second mismatch beside the one being tested.
             g.doc["skins"][0]["joints"] = {1};
             g.doc["skins"][0].erase("inverseBindMatrices");
         },
         "JOINTS_0: joint 1 is past the 1 joints of skin 0"},
        {"two parents", [](Glb& g) { g.doc["nodes"][3]["children"] = {2}; },
         "/nodes/3/children/0: node 2 has more than one parent"},
        {"a loop",
         [](Glb& g) {
             // Closes the ring 0, 1, 2 and back to 0, with one parent for each node. The scene's
             // roots are emptied so that node 0 is not listed as a root while being a child.
             g.doc["nodes"][2]["children"] = {0};
             g.doc["scenes"][0]["nodes"] = json::array();
         },
         "is its own ancestor"},
        {"positions as integers", [](Glb& g) { g.doc["accessors"][0]["componentType"] = 5125; },
         "accessor 0 must hold floats"},
        {"vector of the wrong width", [](Glb& g) { g.doc["accessors"][1]["type"] = "VEC2"; },
         "/attributes/NORMAL: accessor 1 has 2 numbers per element"},
        {"clip values short", [](Glb& g) { g.doc["accessors"][7]["count"] = 1; },
         "/animations/0/samplers/0/output: 1 values for 2 key times"},
        {"clip times backwards",
         [](Glb& g) {
             // Still two times for two rotations, so the order is the only thing wrong.
             g.doc["animations"][0]["samplers"][0]["input"] = g.accessor<float>({1, 0}, 5126, "SCALAR", 2);
         },
         "/animations/0/samplers/0/input: the key times go backwards at key 1"},
        {"unknown channel path",
         [](Glb& g) { g.doc["animations"][0]["channels"][0]["target"]["path"] = "colour"; },
         "/animations/0/channels/0/target/path"},
        {"lines instead of triangles", [](Glb& g) { g.doc["meshes"][0]["primitives"][0]["mode"] = 1; },
         "/meshes/0/primitives/0/mode: only triangle lists"},
        {"an index that is text", [](Glb& g) { g.doc["nodes"][3]["mesh"] = "arm"; },
         "/nodes/3/mesh: expected an index, got string"},
        {"outside buffer",
         [](Glb& g) {
             g.doc["images"] = {{{"uri", "a.png"}}};
         },
         "/images/0/uri"},
        {"glTF 1", [](Glb& g) { g.doc["asset"]["version"] = "1.0"; }, "/asset/version"},
        {"an extension it needs",
         [](Glb& g) { g.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"}; },
         "/extensionsRequired/0: requires an extension that is not read: KHR_draco_mesh_compression"},
    };
    for (auto& c : cases) {
        // Each case breaks its own new copy of the arm.
        Glb g = skinned_arm();
        c.breaks(g);
        try {
            parse_glb(g.bytes(), "bad.glb");
            // Reached only if parsing did not throw.
            ADD_FAILURE() << c.what << ": read without an error";
        } catch (const ModelError& e) {
            std::string text = e.what();
            // Finding the text at position 0 means the message starts with the file's name; the
            // case's own text may stand anywhere after it.
            EXPECT_EQ(text.rfind("bad.glb: ", 0), 0u) << c.what << ": " << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        }
    }
}

TEST(Gltf, BrokenContainersAreErrorsAtEveryLength) {
    std::vector<std::uint8_t> good = skinned_arm().bytes();
    // Every cut of a good file, and a few bytes flipped in its header and chunk lengths.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        // Starts from an empty file and never reaches the full length. Steps of seven make the
        // cuts fall at every offset within a four-byte word.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(parse_glb(cut, "cut.glb"), ModelError) << n << " bytes";
    }
    for (std::size_t at : {0, 4, 8, 12, 16, 17}) {
        std::vector<std::uint8_t> b = good;
        // XOR with a value other than zero is sure to change the byte: the version's 2 becomes 88.
        // Bytes 8 and 12 start the total length and the first chunk's length.
        b[at] ^= 0x5A;
        EXPECT_THROW(parse_glb(b, "flip.glb"), ModelError) << "byte " << at;
    }
    EXPECT_THROW(read_glb("/nonexistent/model.glb"), ModelError);
}

} // namespace

namespace {

TEST(Gltf, EveryModelTheGameShipsReads) {
    auto dir = std::filesystem::path(BUSGAME_SOURCE_DIR) / "assets" / "models";
    int read = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        // Only files directly in the folder are visited, as the iterator does not go into
        // subfolders.
        if (e.path().extension() != ".glb") continue;
        // Adds the file's name to any failure below, for this turn of the loop only.
        SCOPED_TRACE(e.path().filename().string());
        LoadedModel m = prepare(read_glb(e.path()));
        EXPECT_GT(m.radius, 0.1) << "has meshes";
        std::string name = e.path().stem().string();
        if (name.starts_with("rider_")) {
            // Models named as riders must have all four clips, since a negative index fails here,
            // and exactly one skin.
            for (int clip : {m.idle, m.walk, m.step_up, m.sit})
                EXPECT_GE(clip, 0);
            EXPECT_EQ(m.data.skins.size(), 1u);
        }
        ++read;
    }
    // Without this, a folder holding no models would pass.
    EXPECT_GT(read, 0);
}

} // namespace
