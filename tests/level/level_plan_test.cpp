// What a map of a level is drawn from: the game's own scene, read as its content lays it out.
#include "game/level/level_plan.h"

#include <gtest/gtest.h>

#include "game/level_index.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"

namespace {

TEST(LevelPlan, EveryLevelOfTheGameHasItsRootRouteAndStartInItsOwnRegion) {
    engine::WorldOptions o;
    o.quiet = true; // the game's own assets
    engine::World world(o, engine::standard_services());
    int index = world.build_list().index_of(game::kGameplayScene);
    ASSERT_GE(index, 0);
    const auto& entry = world.build_list().scenes[static_cast<std::size_t>(index)];
    std::vector<std::string> errors;
    auto scene = engine::SceneLoader(world).load(entry.file, entry.name, index, errors);
    ASSERT_TRUE(scene) << errors.front();
    ASSERT_EQ(game::level_count(*scene), game::kLevelCount);
    for (int level = 1; level <= game::kLevelCount; ++level) {
        game::LevelPlan plan = game::level_plan(*scene, level);
        ASSERT_NE(plan.root, nullptr) << level;
        EXPECT_EQ(plan.root->path(), "/Level" + std::to_string(level));
        ASSERT_NE(plan.route, nullptr) << level;
        EXPECT_GT(plan.route->child_count(), 1) << level;
        EXPECT_TRUE(plan.in_level(*plan.route->children().front())) << level;
        int starts = 0;
        for (auto& m : plan.markers) {
            starts += m.label == "strtpos[" + std::to_string(level - 1) + "]";
            EXPECT_TRUE(plan.in_region(m.at->position().x)) << level << " " << m.label;
        }
        EXPECT_EQ(starts, 1) << level << ": its own start, and no other level's";
        // Another level's root is never part of this level, even where two levels share a region.
        for (int other = 1; other <= game::kLevelCount; ++other) {
            if (other == level) continue;
            EXPECT_FALSE(plan.in_level(*scene->find("/Level" + std::to_string(other))))
                << level << " " << other;
        }
    }
    EXPECT_THROW(game::level_plan(*scene, game::kLevelCount + 1), std::runtime_error);
}

} // namespace
