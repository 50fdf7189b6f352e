// The sound director: registration, overlapping one-shots and the reverse loop.
#include <gtest/gtest.h>

#include "tests/level/level_scene.h"

using game::MusicCntrl;
using test::LevelScene;

namespace {

// Lists the sounds in trace order. The trace keeps earlier entries, so tests clear it first to see
// just the sounds of their own calls.
std::vector<std::pair<std::string, std::string>> played(engine::World& w) {
    std::vector<std::pair<std::string, std::string>> out; // clip, source
    for (auto& e : w.trace().of_kind("sound"))
        out.emplace_back(e.data.find("clip")->as_string(), e.data.find("source")->as_string());
    return out;
}

TEST(MusicCntrl, FirstLiveDirectorIsRegisteredAndAReloadRegistersTheNewOne) {
    LevelScene s({.level = 3});
    // Added after the level's own director, so the registration must stay with the first while
    // this one remains usable through its own reference.
    engine::Object& other = s.scene->create_object("Music2");
    MusicCntrl& second = other.add_component<MusicCntrl>();
    second.source = other.add_component<engine::AudioSource>();
    second.doorSound = {"door2"};
    s.world.frame();
    EXPECT_EQ(MusicCntrl::instance.get(), s.music);

    s.world.trace().clear();
    MusicCntrl::instance->DoorSound();
    MusicCntrl::instance->DoorSound();
    second.DoorSound();
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(played(s.world),
              (std::vector<P>{{"doorSound", "/Music"}, {"doorSound", "/Music"}, {"door2", "/Music2"}}))
        << "one-shots overlap; a second director plays on its own output";

    s.reload();
    // Between the reload and the next frame no director is registered, so code running in that gap
    // must test the instance before using it.
    EXPECT_FALSE(MusicCntrl::instance);
    s.world.frame();
    EXPECT_EQ(MusicCntrl::instance.get(), s.music);
}

TEST(MusicCntrl, UnsetClipPlaysNothing) {
    LevelScene s({.level = 3});
    s.world.frame();
    // Empties the clip after the first frame, so the call itself meets an unset clip.
    s.music->stopvoice = {};
    s.world.trace().clear();
    s.music->StopVoice();
    EXPECT_TRUE(played(s.world).empty());
}

// Two calls make two loops, each every 7 s of game time on its own schedule; a time scale of 0
// holds both where they are.
TEST(MusicCntrl, ReverseLoopsRepeatIndependentlyAndHoldWhileTheClockStands) {
    LevelScene s({.level = 3});
    s.world.frame();
    s.world.trace().clear();
    double t0 = s.world.clock().time();
    // The first loop starts by operation name, as the label's button would, and the second by a
    // direct call; both must behave alike.
    s.world.guard("reverse button", [&] { engine::call_operation(*s.music, "ReverseSound"); });
    s.world.advance(3);
    // Read from the clock instead of taken as 3, so the second loop's expected times follow the
    // moment it really started.
    double second_at = s.world.clock().time() - t0;
    s.music->ReverseSound();
    // By about 15 s the sounds at 0, 3, 7, 10 and 14 are out. The ten stopped seconds add none,
    // and the last seven bring those at 17 and 21, making seven in all; the next would be due at
    // 24.
    s.world.advance(12);
    s.world.clock().set_time_scale(0);
    s.world.advance(10);
    s.world.clock().set_time_scale(1);
    s.world.advance(7);

    std::vector<double> expected{0, second_at, 7, second_at + 7, 14, second_at + 14, 21};
    std::vector<double> heard;
    for (auto& e : s.world.trace().of_kind("sound")) {
        EXPECT_EQ(e.data.find("clip")->as_string(), "reversesound");
        heard.push_back(engine::to_seconds(e.game_nanos) - t0);
    }
    // Checked first because the loop below indexes both lists together.
    ASSERT_EQ(heard.size(), expected.size());
    double frame = engine::to_seconds(s.world.frame_time());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        // The loops alternate, so i / 2 counts the waits behind a sound. The last, i = 6, has
        // waited three times and may come up to four frames after 21 s.
        double waits = static_cast<double>(i / 2); // loop runs so far, each allowed one frame late
        EXPECT_GE(heard[i], expected[i] - 1e-6) << i;
        EXPECT_LE(heard[i], expected[i] + (waits + 1) * frame + 1e-6) << i;
    }
}

} // namespace
