// Damaged and hand-edited scene files: validate and the game never crash on them. A scene either
// loads (and the checks run on it) or fails with its problems listed, and the game keeps the
// scene it had.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/validate.h"
#include "platform/services/standard_services.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The validate fixtures, and the bus's road with a whole controller and bus to check.
std::vector<fs::path> fixtures() {
    std::vector<fs::path> out{fs::path(BUSGAME_FIXTURES) / "bus" / "road.json"};
    for (auto& e : fs::recursive_directory_iterator(fs::path(BUSGAME_FIXTURES) / "validate"))
        if (e.path().extension() == ".json" && e.path().filename() != "build.json") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

engine::WorldOptions options() {
    engine::WorldOptions o;
    o.quiet = true;
    o.assets_dir = fs::path(BUSGAME_FIXTURES) / "validate" / "clean";
    return o;
}

// Loads the text as validate does; true when it loaded. A refusal must say why.
bool load_and_check(engine::World& world, const std::string& text, const std::string& label) {
    std::vector<std::string> errors;
    auto scene = engine::SceneLoader(world).load_text(text, label, "damaged", 0, errors);
    if (!scene) {
        EXPECT_FALSE(errors.empty()) << label;
        for (auto& e : errors)
            EXPECT_EQ(e.rfind(label + ": ", 0), 0u) << e;
        return false;
    }
    EXPECT_TRUE(errors.empty()) << label;
    engine::check_content(world, *scene);
    return true;
}

// Every node of the document in turn replaced by each value of the wrong kind.
void each_replacement(Json& doc, Json& node, const std::string& where,
                      const std::function<void(std::string)>& f) {
    static const Json kWrong[] = {nullptr,
                                  true,
                                  -1,
                                  1e308,
                                  "x",
                                  Json::array(),
                                  Json::object(),
                                  Json::array({Json::array({Json::array()})})};
    for (auto& w : kWrong) {
        Json saved = node;
        node = w;
        f(where);
        node = std::move(saved);
    }
    if (node.is_object())
        for (auto& [k, v] : node.items())
            each_replacement(doc, v, where + "/" + k, f);
    else if (node.is_array()) // the first few items stand for the rest of a long list
        for (std::size_t i = 0; i < std::min<std::size_t>(node.size(), 3); ++i)
            each_replacement(doc, node[i], where + "/" + std::to_string(i), f);
}

TEST(DamagedScene, EveryValueOfTheWrongKindIsRefusedOrChecked) {
    engine::World world(options(), engine::standard_services());
    for (auto& file : fixtures()) {
        Json doc = Json::parse(read(file));
        int refused = 0;
        each_replacement(doc, doc, "", [&](const std::string& where) {
            refused += load_and_check(world, doc.dump(), file.filename().string() + " with " + where) ? 0 : 1;
        });
        EXPECT_GT(refused, 0) << file;
    }
}

TEST(DamagedScene, EveryTruncationIsRefusedWithItsPlace) {
    engine::World world(options(), engine::standard_services());
    for (auto& file : fixtures()) {
        std::string text = read(file);
        // Cutting inside the last closing brace or after it may still leave a whole document.
        std::size_t end = text.find_last_of('}');
        // Every byte of a small file; some 500 cuts spread over a long one.
        for (std::size_t n = 0; n < end; n += std::max<std::size_t>(1, end / 500)) {
            std::string label = file.filename().string() + " cut at " + std::to_string(n);
            EXPECT_FALSE(load_and_check(world, text.substr(0, n), label)) << label;
        }
    }
}

// Several faults in one file: every one is listed, and the game keeps the scene it had.
TEST(DamagedScene, TheGameKeepsItsSceneAndListsEveryProblem) {
    engine::World world(options(), engine::standard_services());
    world.load_scene_file(fs::path(BUSGAME_FIXTURES) / "validate" / "clean" / "scenes" / "road.json");
    world.frame();
    ASSERT_TRUE(world.scene() && world.scene()->find("/Bus"));
    auto bad = fs::temp_directory_path() / ("busgame-damaged-" + std::to_string(::getpid()) + ".json");
    std::ofstream(bad) << R"({"objects": [
        {"name": "A", "components": [{"type": "Lite"}]},
        {"name": "B", "position": [1, 2]},
        {"name": "C", "components": [{"type": "Button", "bindings": [{"target": "/Nowhere", "type": "Button", "op": "x"}]}]},
        {"name": "A"}
    ]})";
    world.load_scene_file(bad);
    world.frame();
    fs::remove(bad);
    EXPECT_TRUE(world.scene()->find("/Bus"));
    const auto& errors = world.last_load_errors();
    std::string all;
    for (auto& e : errors)
        all += e + "\n";
    EXPECT_EQ(errors.size(), 4u) << all;
    for (const char* place :
         {"/objects/0/components/0: unknown component type \"Lite\"", "/objects/1/position: ",
          "/objects/2/components/0/bindings: ", "/objects/3: two objects named \"A\""})
        EXPECT_NE(all.find(place), std::string::npos) << place << "\nin:\n" << all;
}

} // namespace
