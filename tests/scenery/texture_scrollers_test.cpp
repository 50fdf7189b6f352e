/*
 * Steps the texture scrolling behaviours frame by frame and compares the offset they compute with
 * the one their Renderer holds for "_MainTex". One scroller derives its offset from game time, the
 * other keeps a running sum in uvOffset. The last test uses the Renderer alone, to fix how offsets
 * are stored per material and property.
 */
#include "game/scenery/texture_scrollers.h"

#include "scenery_world.h"

using namespace engine;

namespace {

class TextureScrollers : public scenery::SceneryTest {
protected:
    Renderer& renderer(Object& o) {
        auto& r = o.add_component<Renderer>();
        // Offsets belong to a material slot, so slot 0 has to exist before a scroller can write to
        // it.
        r.materials.push_back({Material{"water"}, {}});
        return r;
    }
    // Counts game time, unlike run_to, which counts real time. With a time scale of 0 the loop
    // would not end, so pause after calling it.
    void run_game_time_to(double seconds) {
        while (world.clock().time() < seconds)
            world.frame();
    }
};

TEST_F(TextureScrollers, ScrollUVFollowsTheGameTimeSinceStartAndStandsStillWhilePaused) {
    Object& road = object("Road");
    Renderer& r = renderer(road);
    road.add_component<game::ScrollUV>();
    run_game_time_to(10);
    // Ten seconds give 5 on both axes, which is 0.5 per second.
    EXPECT_EQ(r.texture_offset(0, "_MainTex"), (Vec2{5, 5}));
    world.clock().set_time_scale(0);
    world.advance(3);
    EXPECT_EQ(r.texture_offset(0, "_MainTex"), (Vec2{5, 5}));
}

TEST_F(TextureScrollers, AnimationtextureCountsEveryFrameAndShowsOnlyWhileItsRendererIsEnabled) {
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        Object& water = object(shown ? "Shown" : "Hidden");
        Renderer& r = renderer(water);
        r.set_enabled(shown);
        auto& anim = water.add_component<game::Animationtexture>();
        // Ten seconds are 200 frames of 0.05 s, so x moves by -0.025 a frame. The sum grows for
        // the hidden object too, but its renderer stays at zero.
        world.advance(10);
        EXPECT_NEAR(anim.uvOffset.x, -5, 1e-9);
        EXPECT_EQ(anim.uvOffset.y, 0.0);
        Vec2 shown_offset = r.texture_offset(0, "_MainTex");
        EXPECT_EQ(shown_offset, shown ? anim.uvOffset : Vec2{});
    }
}

TEST_F(TextureScrollers, AScrollerWithoutARendererFindsOneAddedLater) {
    Object& road = object("Road");
    auto& scroll = road.add_component<game::ScrollUV>();
    world.advance(1); // a missing reference each frame, caught
    EXPECT_TRUE(scroll.live());
    Renderer& r = renderer(road);
    run_game_time_to(4);
    // The offset counts from the scroller's start, not from the moment the renderer appeared: 4 s
    // give 2, where counting from the renderer would give about 1.5.
    EXPECT_EQ(r.texture_offset(0, "_MainTex"), (Vec2{2, 2}));
}

TEST_F(TextureScrollers, ACopyOfARunningScrollerScrollsItsOwnRenderer) {
    Object& water = object("Water");
    Renderer& r = renderer(water);
    auto& anim = water.add_component<game::Animationtexture>();
    world.advance(1);
    Object& copy = scene.instantiate(water, {}, {}, nullptr);
    auto& copied = *copy.get_component<game::Animationtexture>();
    // A different speed drives the two sums apart, so a copy still writing to the source's
    // renderer would fail the checks below.
    copied.Animationspeed = {1, 0};
    world.advance(1);
    EXPECT_EQ(copy.get_component<Renderer>()->texture_offset(0, "_MainTex"), copied.uvOffset);
    EXPECT_EQ(r.texture_offset(0, "_MainTex"), anim.uvOffset);
    EXPECT_NE(copied.uvOffset, anim.uvOffset);
}

TEST_F(TextureScrollers, EachTexturePropertyKeepsItsOwnOffsetListedInTheirOrder) {
    Renderer& r = renderer(object("Sign"));
    r.set_texture_offset(0, "_MainTex", {1, 2});
    r.set_texture_offset(0, "_BumpMap", {3, 4});
    r.set_texture_offset(0, "_MainTex", {5, 6});
    EXPECT_EQ(r.texture_offset(0, "_MainTex"), (Vec2{5, 6}));
    EXPECT_EQ(r.texture_offset(0, "_BumpMap"), (Vec2{3, 4}));
    EXPECT_EQ(r.texture_offset(0, "_Other"), Vec2{});
    std::vector<std::string> order;
    for (auto& [property, offset] : r.materials[0].offsets)
        order.push_back(property);
    // "_MainTex" was set first, yet "_BumpMap" is listed first: the order is by name, and setting
    // a property again replaces its entry.
    EXPECT_EQ(order, (std::vector<std::string>{"_BumpMap", "_MainTex"}));
    EXPECT_THROW(r.set_texture_offset(1, "_MainTex", {}), MissingReference);
}

} // namespace
