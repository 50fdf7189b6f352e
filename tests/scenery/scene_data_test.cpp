// The scenes bind the scenery behaviours, their fields and their references by name.
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/components/render.h"
#include "platform/core/json_bridge.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"
#include "scenery_world.h"

using namespace engine;

namespace {

const std::filesystem::path kScene = std::filesystem::path(BUSGAME_FIXTURES) / "scenery" / "scenery.json";

// Reads the scene file twice, once through SceneLoader into live objects and once as raw JSON,
// then asks the registered type for each behaviour field by its JSON key and compares the two
// values.
TEST(SceneryData, EveryFieldInTheSceneFileLandsInItsNamedField) {
    World world(test::quiet_options(), engine::standard_services());
    std::vector<std::string> errors;
    auto scene = SceneLoader(world).load(kScene, "scenery", 0, errors);
    // The message is evaluated just when the load failed, so errors.front() needs a failed load to
    // leave an error behind.
    ASSERT_TRUE(scene) << errors.front();
    std::ifstream in(kScene);
    auto doc = nlohmann::ordered_json::parse(in);
    int checked = 0;
    for (const auto& o : doc["objects"]) {
        // The leading slash starts the path at the roots, so the entries of "objects" are looked
        // up as root objects.
        Object* obj = scene->find("/" + o["name"].get<std::string>());
        ASSERT_NE(obj, nullptr);
        for (const auto& c : o.value("components", nlohmann::ordered_json::array())) {
            const TypeInfo* type = TypeRegistry::global().find(c["type"].get<std::string>());
            ASSERT_NE(type, nullptr) << c["type"];
            if (!type->behaviour) continue; // engine components read back in their own shapes
            const Component* comp = obj->find_component(*type);
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type") continue;
                Value got = type->field(it.key())->get(*comp);
                EXPECT_TRUE(got == from_nlohmann(*it))
                    << type->name << "." << it.key() << " reads " << to_json(got);
                ++checked;
            }
        }
    }
    // Guards against a pass without any comparison, for instance if no component type counted as a
    // behaviour.
    EXPECT_GT(checked, 30);
}

TEST(SceneryData, TheSceneRunsThroughADayWithoutAFault) {
    World world(test::quiet_options(), engine::standard_services());
    world.load_scene_file(kScene);
    world.advance(125);
    ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    Scene& scene = *world.scene();
    EXPECT_TRUE(world.trace().of_kind("aborted").empty());
    EXPECT_TRUE(world.trace().of_kind("log").empty());
    EXPECT_EQ(scene.render_settings().sky.name, "sky_day");
    EXPECT_DOUBLE_EQ(scene.render_settings().ambient_intensity, 1.0);
    EXPECT_NE(scene.find("/Env/Trees"), nullptr);
    EXPECT_EQ(scene.find("/Marker")->position(), (Vec3{4, 0, 2}));
    // The expected offsets come from the clock's own time instead of the 125 s asked for. At t =
    // 125 they would be 31.25 and 187.5, so the offset is not wrapped into 0..1.
    double t = world.clock().time();
    Vec2 offset = scene.find("/Road")->get_component<Renderer>()->texture_offset(0, "_MainTex");
    EXPECT_NEAR(offset.x, t * 0.25, 1e-9);
    EXPECT_NEAR(offset.y, t * 1.5, 1e-9);
}

} // namespace
