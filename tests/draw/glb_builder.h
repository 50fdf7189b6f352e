/*
 * Assembles small glTF binary files in memory, so that a test can alter one part of a model before
 * it is encoded. Arrays go through accessor first, which appends them to the binary chunk and
 * returns the index the rest of the document refers to them by. Document and chunk stay separate
 * and editable until bytes wraps them into one container, which save writes to disk.
 */
#pragma once
// glTF binary files built in code for the model tests: a document and its binary chunk.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace test {

using nlohmann::json;

// A glTF binary file built in code: the JSON document and its binary chunk.
struct Glb {
    json doc = {{"asset", {{"version", "2.0"}}}};
    std::vector<std::uint8_t> bin;

    // values.size() counts single numbers and count counts elements: nine floats make three VEC3.
    // The caller keeps the two in step.
    template <class T>
    int accessor(const std::vector<T>& values, int component, const char* type, std::size_t count) {
        // Starts each array on a four-byte boundary. In skinned_arm the three 16-bit indices end
        // at byte 138, so the matrices start at 140.
        while (bin.size() % 4)
            bin.push_back(0);
        std::size_t offset = bin.size();
        bin.resize(offset + values.size() * sizeof(T));
        std::memcpy(bin.data() + offset, values.data(), values.size() * sizeof(T));
        doc["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
        doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                    {"componentType", component},
                                    {"type", type},
                                    {"count", count}});
        return int(doc["accessors"].size() - 1);
    }

    std::vector<std::uint8_t> bytes() const {
        json d = doc;
        // This length leaves out the padding, while the chunk length written below includes it.
        d["buffers"] = json::array({{{"byteLength", bin.size()}}});
        std::string text = d.dump();
        // Trailing spaces leave the JSON's meaning unchanged, so they can pad it.
        while (text.size() % 4)
            text += ' ';
        std::vector<std::uint8_t> b = bin;
        while (b.size() % 4)
            b.push_back(0);
        std::vector<std::uint8_t> out;
        auto put = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(std::uint8_t(v >> (8 * i)));
        };
        put(0x46546C67);
        put(2);
        // 12 bytes of file header, then 8 bytes of chunk header before each padded body.
        put(std::uint32_t(12 + 8 + text.size() + 8 + b.size()));
        put(std::uint32_t(text.size()));
        put(0x4E4F534A);
        out.insert(out.end(), text.begin(), text.end());
        put(std::uint32_t(b.size()));
        put(0x004E4942);
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

// Two joints (a base and an arm one metre up) skinning a triangle; a clip turns the arm 90
// degrees about z over one second; one material with a colour and an emissive glow.
inline Glb skinned_arm() {
    Glb g;
    // The calls run in a fixed order, so positions are accessor 0, normals 1 and the clip's
    // rotations 7. Tests edit accessors by these numbers.
    int pos = g.accessor<float>({0, 0, 0, 1, 0, 0, 0, 2, 0}, 5126, "VEC3", 3);
    int nrm = g.accessor<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, 5126, "VEC3", 3);
    // Four slots per vertex: the third vertex, at (0, 2, 0), follows joint 1 and the others joint
    // 0.
    int joints = g.accessor<std::uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 5121, "VEC4", 3);
    int weights = g.accessor<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 5126, "VEC4", 3);
    int idx = g.accessor<std::uint16_t>({0, 1, 2}, 5123, "SCALAR", 3);
    // Inverse bind: the base at the origin, the arm one metre up.
    int ibm = g.accessor<float>(
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
        5126, "MAT4", 2);
    int times = g.accessor<float>({0, 1}, 5126, "SCALAR", 2);
    float h = std::sqrt(0.5f);
    // Quaternions in x, y, z, w order. Half of 90 degrees is 45, whose sine and cosine are both h.
    int rots = g.accessor<float>({0, 0, 0, 1, 0, 0, h, h}, 5126, "VEC4", 2);
    g.doc["materials"] = {
        {{"name", "paint"},
         {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 0.125, 1}}, {"metallicFactor", 0}}},
         {"emissiveFactor", {1, 0.5, 0}}}};
    g.doc["meshes"] = {
        {{"name", "arm"},
         {"primitives",
          {{{"attributes",
             {{"POSITION", pos}, {"NORMAL", nrm}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}},
            {"indices", idx},
            {"material", 0}}}}}};
    g.doc["nodes"] = {{{"name", "thing"}, {"children", {1, 3}}},
                      {{"name", "base"}, {"children", {2}}},
                      {{"name", "elbow"}, {"translation", {0, 1, 0}}},
                      {{"name", "body"}, {"mesh", 0}, {"skin", 0}}};
    // JOINTS_0 counts along this list, not along the nodes: joint 1 is node 2, the elbow.
    g.doc["skins"] = {{{"joints", {1, 2}}, {"inverseBindMatrices", ibm}}};
    json channel = {{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}};
    json sampler = {{"input", times}, {"output", rots}};
    g.doc["animations"] = json::array(
        {{{"name", "bend"}, {"samplers", json::array({sampler})}, {"channels", json::array({channel})}}});
    g.doc["scenes"] = {{{"nodes", {0}}}};
    g.doc["scene"] = 0;
    return g;
}

// The arm without its skin: a plain mesh under a node.
inline Glb plain_arm() {
    Glb g = skinned_arm();
    // The clip stays, but it turns node 2, which is not above the mesh's node 3, so the triangle
    // no longer follows it.
    g.doc["nodes"][3].erase("skin");
    g.doc.erase("skins");
    auto& attrs = g.doc["meshes"][0]["primitives"][0]["attributes"];
    attrs.erase("JOINTS_0");
    attrs.erase("WEIGHTS_0");
    return g;
}

inline void save(const Glb& g, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    auto b = g.bytes();
    // The stream is a temporary, so the file is closed before save returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

} // namespace test
