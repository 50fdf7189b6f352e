// The AudioSystem in front of a device: what reaches the device, and what the trace keeps.
#include <gtest/gtest.h>

#include <functional>

#include "../physics/support.h"
#include "platform/components/audio.h"
#include "platform/components/lights_camera.h"
#include "platform/services/standard_services.h"
#include "platform/vehicle/engine_sound.h"
#include "recording_device.h"

using namespace engine;
using audio_test::DeviceCalls;
using audio_test::RecordingDevice;
using Calls = std::vector<std::string>;

namespace {

// Checks what AudioSystem sends to a device and what it leaves in the world's trace. A
// RecordingDevice turns each call into a line such as "play horn1 @0.8"; the Audio tests attach
// it, advance the world by frames, and use take to read and clear those lines, so an expectation
// covers only what happened since the last look. The Hum tests drive a bus with an EngineSound and
// search the same log for the hum's latest volume, pitch and state. Loops carry ids that count up
// from 1 with each start, so expected lines depend on the order of starts.
WorldOptions quiet() {
    WorldOptions o;
    o.quiet = true;
    return o;
}

struct Audio : ::testing::Test {
    World world{quiet(), standard_services()};
    Scene& scene = world.create_scene("t");
    // Shared with the RecordingDevice, so the log can still be read after the system has dropped
    // that device.
    std::shared_ptr<DeviceCalls> device = std::make_shared<DeviceCalls>();
    AudioSystem& audio = world.system<AudioSystem>();

    // Left to each test, so that some can first act on the silent device that a world starts with.
    void attach() { audio.set_device(std::make_unique<RecordingDevice>(device)); }
    AudioSource& source(const std::string& name, const std::string& clip = {}, bool loop = false) {
        auto& s = scene.create_object(name).add_component<AudioSource>();
        s.clip = AudioClip{clip};
        s.loop = loop;
        return s;
    }
    // The device's calls since the last look, without the loads.
    Calls take() {
        // Loads are left out because they depend on whether a clip was used before. They are still
        // cleared, so a test that wants them reads device->calls directly.
        Calls out;
        for (auto& c : device->calls)
            if (c.rfind("load ", 0) != 0) out.push_back(c);
        device->calls.clear();
        return out;
    }
    std::vector<std::string> of_kind(const std::string& kind, const std::string& field) {
        std::vector<std::string> out;
        // The field is read without a check, so events of this kind must carry it as text.
        for (auto& e : world.trace().of_kind(kind))
            out.push_back(e.data.find(field)->as_string());
        return out;
    }
};

TEST_F(Audio, TheListenerVolumeIsTheDevicesMasterVolume) {
    // Set while no recording device is attached, so the value has to be remembered and handed over
    // at the attach.
    set_listener_volume(world, 0.25);
    attach();
    EXPECT_EQ(device->master, 0.25) << "a device attached later starts at the listener volume";
    set_listener_volume(world, 0); // pause
    EXPECT_EQ(device->master, 0);
    set_listener_volume(world, 1); // resume
    EXPECT_EQ(device->master, 1);
    // Out of range on purpose: the device gets it clamped to 1, while the game reads back its own
    // 3.
    set_listener_volume(world, 3);
    EXPECT_EQ(device->master, 1) << "the device gets 0..1";
    EXPECT_EQ(listener_volume(world), 3) << "the game reads back what it set";
}

TEST_F(Audio, OneShotsReachTheDeviceAtTheSourceVolumeAndTheTraceAsBefore) {
    attach();
    auto& horn = source("Horn");
    horn.volume = 0.8;
    world.frame();
    set_listener_volume(world, 0.5);
    // Drops the master volume calls, so the next look holds only the plays.
    take();
    horn.play_one_shot(AudioClip{"horn1"});
    horn.play_one_shot(AudioClip{"horn1"}, 0.5);
    // The device gets the source volume times the play's own: 0.8 * 1 and 0.8 * 0.5. The
    // listener's 0.5 is not multiplied in, or it would count twice on top of the master volume.
    EXPECT_EQ(take(), (Calls{"play horn1 @0.8", "play horn1 @0.4"}))
        << "two plays of one clip both sound; the listener volume is the master's business";
    auto sounds = world.trace().of_kind("sound");
    ASSERT_EQ(sounds.size(), 2u);
    // The trace does include the listener volume: 0.8 * 0.5 = 0.4 for the first play.
    EXPECT_DOUBLE_EQ(sounds[0].data.find("volume")->as_number(), 0.4);
    EXPECT_EQ(device->calls, Calls{}) << "a clip is loaded once";
}

TEST_F(Audio, ClipsAreTheOggFilesUnderTheAssetsAudioFolder) {
    EXPECT_EQ(clip_file("/game/assets", "horn1"), std::filesystem::path("/game/assets/audio/horn1.ogg"));
    attach();
    auto& s = source("S");
    world.frame();
    s.play_one_shot(AudioClip{"door"});
    // Index 0 is the master volume sent at the attach. The load follows at the clip's first play,
    // not earlier.
    EXPECT_EQ(device->calls.at(1), "load door door.ogg") << "after the master volume";
}

// Every way a looping source stops sounding.
struct LoopEnd {
    const char* name;
    // Some of these destroy the source, so the loop below must not touch it after calling this.
    std::function<void(AudioSource&, Scene&, World&)> end;
};

TEST_F(Audio, ALoopSoundsWhileItsSourceIsLiveAndFollowsItsVolume) {
    const LoopEnd ends[] = {
        {"stop", [](AudioSource& s, Scene&, World&) { s.stop(); }},
        {"disabled", [](AudioSource& s, Scene&, World&) { s.set_enabled(false); }},
        {"object hidden", [](AudioSource& s, Scene&, World&) { s.object().set_active(false); }},
        {"object destroyed",
         [](AudioSource& s, Scene&, World& w) {
             // The destruction is completed by a frame, so the stop is looked for after one.
             s.object().destroy();
             w.frame();
         }},
        {"scene replaced", [](AudioSource&, Scene&, World& w) { w.create_scene("next"); }},
    };
    attach();
    int n = 0;
    for (auto& e : ends) {
        // The first case uses the fixture's scene and later ones make their own, because an
        // earlier case may have destroyed its object or replaced its scene.
        Scene& sc = n == 0 ? scene : world.create_scene("t" + std::to_string(n));
        auto& s = sc.create_object("Tick").add_component<AudioSource>();
        s.clip = AudioClip{"indicator_tick"};
        s.loop = true;
        s.play_on_enable = true;
        // Hidden before the first frame, so play_on_enable cannot start the loop until the test
        // shows the object.
        s.object().set_active(false);
        world.frame();
        take();
        s.object().set_active(true);
        // One loop starts per case, so the case count is also the expected loop id: 1 for "stop",
        // 2 for "disabled" and so on.
        std::string id = std::to_string(++n);
        EXPECT_EQ(take(), Calls{"start " + id + " indicator_tick @1"}) << e.name;
        s.volume = 0.3;
        EXPECT_EQ(take(), Calls{}) << "volumes go out once a frame";
        world.frame();
        EXPECT_EQ(take(), Calls{"volume " + id + " @0.3"}) << e.name;
        world.frame();
        EXPECT_EQ(take(), Calls{}) << "only changes";
        e.end(s, sc, world);
        // Looked for before another frame runs: the stop goes out with the event itself, unlike
        // volume changes. The frame after it must not send a second one.
        EXPECT_EQ(take(), Calls{"stop " + id}) << e.name;
        world.frame();
        EXPECT_EQ(take(), Calls{}) << e.name;
    }
}

TEST_F(Audio, PlayingALoopAgainRestartsItAndANonLoopingSourcePlaysOnce) {
    attach();
    auto& music = source("Music", "menu_music", true);
    auto& fail = source("Fail", "fail");
    world.frame();
    take();
    music.play();
    music.play();
    fail.play();
    // Playing again stops loop 1 and starts a fresh loop 2 instead of reusing the id. The source
    // that does not loop goes out as a one-shot, which has no id and cannot be stopped later.
    EXPECT_EQ(take(), (Calls{"start 1 menu_music @1", "stop 1", "start 2 menu_music @1", "play fail @1"}));
    EXPECT_EQ(of_kind("sound", "clip"), (std::vector<std::string>{"menu_music", "menu_music", "fail"}));
}

TEST_F(Audio, LoopsAlreadySoundingMoveToANewDevice) {
    auto& amb = source("Street", "ambience_street", true);
    world.frame();
    // Played on the silent device, yet the loop already gets id 1 and keeps it when it moves to
    // the recording device.
    amb.play();
    attach();
    // The master volume comes first, so a loop that moves over never sounds at the wrong level.
    EXPECT_EQ(take(), (Calls{"master @1", "start 1 ambience_street @1"}));
    audio.set_device(nullptr);
    EXPECT_EQ(take(), Calls{"stop 1"}) << "the old device is told before it goes";
    amb.stop(); // on the silent device now: nothing to see, nothing breaks
    EXPECT_EQ(take(), Calls{});
}

TEST_F(Audio, ALoopHeldOnTheSilentDeviceStartsOnANewOneAsItsSourceIsNow) {
    auto& engine = source("Engine", "engine_idle", true);
    world.frame();
    engine.play();
    world.frame();
    engine.volume = 0.5; // followed by no one while nothing plays
    engine.pitch = 1.5;
    world.frame();
    attach();
    // The start carries the source's present volume and pitch, not those it had at play.
    EXPECT_EQ(take(), (Calls{"master @1", "start 1 engine_idle @0.5 pitch 1.5"}));
    engine.volume = 0.25;
    world.frame();
    // Only the volume changed, but an update carries the full parameters, so the pitch appears
    // again.
    EXPECT_EQ(take(), Calls{"volume 1 @0.25 pitch 1.5"}) << "followed again on a device that plays";
}

TEST_F(Audio, AClipThatCannotPlayIsSkippedWithOneLogLineAndStillTraced) {
    // Filled before the plays, because a clip's load is where the device refuses it.
    device->refused = {"voice_missing", "loop_missing"};
    attach();
    auto& s = source("Voice");
    auto& l = source("Loop", "loop_missing", true);
    world.frame();
    take();
    // Leaves only the events of the plays below for the counts.
    world.trace().clear();
    s.play_one_shot(AudioClip{"voice_missing"});
    s.play_one_shot(AudioClip{"voice_missing"});
    s.play_one_shot(AudioClip{"horn1"});
    l.play();
    world.frame();
    // The refused loop never started on the device, so disabling its source must not send a stop
    // either.
    l.set_enabled(false);
    EXPECT_EQ(take(), (Calls{"play horn1 @1"})) << "the refused clips never reach the device";
    EXPECT_EQ(of_kind("sound", "clip"),
              (std::vector<std::string>{"voice_missing", "voice_missing", "horn1", "loop_missing"}));
    // The clip refused twice is logged once, while the trace above holds both of its plays.
    EXPECT_EQ(of_kind("log", "line"),
              (std::vector<std::string>{"sound \"voice_missing\" not played: refused",
                                        "sound \"loop_missing\" not played: refused"}));
}

TEST_F(Audio, HeadlessTheSilentDeviceReadsNoFileAndLogsNothing) {
    // No attach here: the device is the silent one, so even a clip without a file goes by
    // unreported.
    auto& s = source("Voice");
    world.frame();
    s.play_one_shot(AudioClip{"no_such_clip_anywhere"});
    EXPECT_EQ(of_kind("sound", "clip"), std::vector<std::string>{"no_such_clip_anywhere"});
    EXPECT_TRUE(world.trace().of_kind("log").empty());
}

// Spatial sources, heard from the camera that has the view (here at the origin, facing +z).
TEST_F(Audio, SpatialSourcesFadeWithDistanceAndPanToTheirSide) {
    auto& cam = scene.create_object("Camera").add_component<Camera>();
    world.frame();
    auto& s = source("Murmur", "crowd", true);
    // Inside the near distance the volume is whole; beyond it the volume is min_distance /
    // distance, so 5 / 10 = 0.5 and 5 / 20 = 0.25. Past the far distance it is 0, not the 5 / 70
    // that the formula would give.
    s.spatial = true;
    s.min_distance = 5;
    s.max_distance = 60;
    struct Case {
        Vec3 at;
        double volume, pan; // pan's sign, or 0
    };
    const Case cases[] = {
        {{0, 0, 3}, 1, 0},       // ahead within the near distance: whole, centred
        {{0, 0, -3}, 1, 0},      // behind: also centred
        {{10, 0, 0}, 0.5, 1},    // to the right, twice the near distance: half
        {{-20, 0, 0}, 0.25, -1}, // to the left
        {{0, 0, 70}, 0, 0},      // beyond the far distance: silent
    };
    for (const Case& c : cases) {
        s.object().set_position(c.at);
        // Asks for the parameters directly, so this test needs neither a device nor a playing
        // sound.
        SoundParams p = audio.params(s, 1);
        EXPECT_NEAR(p.volume, c.volume, 1e-9) << c.at.x << "," << c.at.z;
        // Reduces the pan to 1, -1 or 0, counting anything within 0.1 of the centre as centred, so
        // the exact pan curve is left open.
        EXPECT_EQ((p.pan > 0.1) - (p.pan < -0.1), static_cast<int>(c.pan)) << c.at.x << "," << c.at.z;
    }
    // The source is still 70 away from the last case, so full volume here shows that distance is
    // ignored.
    s.spatial = false;
    EXPECT_EQ(audio.params(s, 0.7), (SoundParams{0.7, 0, 1})) << "not spatial: as if beside the listener";

    // A story camera above the driving one takes the ear with the view, and gives it back.
    s.spatial = true;
    // 30 to the right of the first camera, where the volume is 5 / 30, about 0.17.
    s.object().set_position({30, 0, 0});
    double far_off = audio.params(s, 1).volume;
    auto& story = scene.create_object("StoryCamera").add_component<Camera>();
    story.priority = 10;
    // Two units from the source, inside its near distance, so the volume is exactly 1 once this
    // camera has the view.
    story.object().set_position({30, 0, -2});
    EXPECT_EQ(audio.params(s, 1).volume, 1);
    story.object().set_active(false);
    EXPECT_EQ(audio.params(s, 1).volume, far_off);
    (void)cam;
}

TEST_F(Audio, HeldSoundsFollowTheirSourceAndACutNarrationStopsWithItsScene) {
    attach();
    auto& cam = scene.create_object("Camera").add_component<Camera>();
    auto& engine = source("Car", "engine_idle", true);
    engine.spatial = true;
    // With the default distances, 8 away gives 0.5 and the later 16 away gives 0.25.
    engine.object().set_position({0, 0, 8});
    auto& voice = source("Voice", "story_level1");
    // Makes a sound that does not loop a held one: it starts with an id and "once", so that it can
    // be cut off. A plain one-shot could not be.
    voice.stop_when_hidden = true;
    world.frame();
    engine.play();
    voice.play();
    EXPECT_EQ(take(), (Calls{"master @1", "start 1 engine_idle @0.5", "start 2 story_level1 once @1"}));
    engine.object().set_position({-16, 0, 0});
    engine.pitch = 1.5;
    world.frame();
    Calls c = take();
    ASSERT_EQ(c.size(), 1u);
    // Only the pan's minus sign is checked, for the left side; its size is left open.
    EXPECT_EQ(c[0].rfind("volume 1 @0.25 pan -", 0), 0u) << c[0];
    EXPECT_NE(c[0].find(" pitch 1.5"), std::string::npos) << c[0];
    world.frame();
    EXPECT_TRUE(take().empty()) << "nothing changed, nothing sent";
    voice.object().set_active(false); // the story is skipped
    EXPECT_EQ(take(), Calls{"stop 2"});
    (void)cam;
}

// The bus's hum: on while the engine runs, louder with the throttle.
struct Hum : ::testing::Test {
    World world{phys::options(), standard_services()};
    Scene& scene = world.create_scene("t");
    Object& ground = phys::road(scene);
    // Members are built in the order declared, and hum and engine below are added to this bus's
    // object, so it has to stay above them.
    phys::Bus bus = phys::make_bus(scene);
    std::shared_ptr<DeviceCalls> device = std::make_shared<DeviceCalls>();
    AudioSource& hum = bus.object->add_component<AudioSource>();
    AudioSource& tyres = scene.create_object("Tyres").add_component<AudioSource>();
    AudioSource& wind = scene.create_object("Wind").add_component<AudioSource>();
    EngineSound& engine = bus.object->add_component<EngineSound>();

    Hum() {
        hum.clip = AudioClip{"engine_idle"};
        hum.loop = true;
        for (auto* s : {&tyres, &wind}) {
            s->clip = AudioClip{s == &tyres ? "tyres_road" : "wind"};
            s->loop = true;
        }
        // Linked in the constructor, before a test runs its first frame.
        engine.tyres = Ref<AudioSource>(tyres);
        engine.wind = Ref<AudioSource>(wind);
        world.system<AudioSystem>().set_device(std::make_unique<RecordingDevice>(device));
    }
    // The hum's calls: its loop's start ("start N engine_idle @v ...") and changes ("volume N @v ...").
    std::string hum_id() {
        std::string id;
        // The last match wins, so after a restart this is the id of the newest hum. In "start 3
        // engine_idle @0.5" the id begins at position 6 and ends at the next space, giving "3".
        for (auto& c : device->calls)
            if (c.rfind("start ", 0) == 0 && c.find(" engine_idle ") != std::string::npos)
                id = c.substr(6, c.find(' ', 6) - 6);
        return id;
    }
    const std::string* last_hum_call() {
        std::string id = hum_id();
        // Searches from the newest call back. The space after the id keeps loop 1 from matching
        // loop 12. The pointer goes into the log, so it is good only until another call is
        // recorded.
        for (auto it = device->calls.rbegin(); it != device->calls.rend(); ++it)
            if (!id.empty() &&
                (it->rfind("volume " + id + " ", 0) == 0 || it->rfind("start " + id + " ", 0) == 0))
                return &*it;
        return nullptr;
    }
    double last_volume() {
        const std::string* c = last_hum_call();
        // stod stops at the first character that is not part of the number, so "volume 1 @0.42
        // pitch 1.1" gives 0.42. The -1 stands for no hum call so far.
        return c ? std::stod(c->substr(c->find(" @") + 2)) : -1;
    }
    double last_pitch() {
        const std::string* c = last_hum_call();
        if (!c) return -1;
        auto at = c->find(" pitch ");
        // The recorder leaves out a pitch of 1, so a line without one means exactly that.
        return at == std::string::npos ? 1.0 : std::stod(c->substr(at + 7));
    }
    bool sounding() {
        std::string id = hum_id();
        bool on = false;
        // Replays the log in order: a start of this loop turns it on, its stop turns it off, and
        // other lines leave the state alone.
        for (auto& c : device->calls)
            on = c.rfind("start " + id + " ", 0) == 0 ? true : c == "stop " + id ? false : on;
        return !id.empty() && on;
    }
};

TEST_F(Hum, FollowsTheThrottleAndTheRoadSpeedWhileTheEngineRuns) {
    world.frames(30);
    EXPECT_TRUE(sounding());
    EXPECT_NEAR(last_volume(), engine.idle_volume, 1e-9) << "pedals up: idle";
    // The pitch is the revs divided by those of the recording. The log prints six significant
    // digits, so the tolerance cannot be much tighter.
    EXPECT_NEAR(last_pitch(), engine.idle_rpm / engine.recorded_rpm, 1e-6);
    bus.throttle->value = 1;
    // Few enough frames to catch the volume on its way up.
    world.frames(6);
    double rising = last_volume();
    EXPECT_GT(rising, engine.idle_volume);
    EXPECT_LT(rising, 0.9) << "eased in, not a step";
    world.frames(120);
    // The targets come from note at the speed reached, so the test does not depend on how fast the
    // bus accelerates.
    double speed = bus.controller->speed();
    ASSERT_GT(speed, 3) << "the bus drove off";
    EXPECT_NEAR(last_volume(), engine.note(speed, 1).volume, 0.02);
    EXPECT_NEAR(last_pitch(), engine.note(speed, 1).pitch, 0.12)
        << "eased, a little behind a bus still gathering speed";
    EXPECT_GT(last_pitch(), 1.2 * engine.idle_rpm / engine.recorded_rpm) << "revved up";
    bus.throttle->value = 0;
    world.frames(120);
    EXPECT_NEAR(last_volume(), engine.note(bus.controller->speed(), 0).volume, 0.02);
    EXPECT_GT(tyres.volume, 0) << "rolling: the tyres are heard";
    EXPECT_GT(wind.volume, 0);

    bus.controller->engine_running = false; // the level is complete
    world.frame();
    EXPECT_FALSE(sounding());
    EXPECT_TRUE(tyres.playing()) << "a bus rolling with its engine off still rolls";
    bus.controller->engine_running = true;
    world.frame();
    EXPECT_TRUE(sounding());
    // Takes effect at once, without a frame, and silences the tyres too, unlike switching off
    // engine_running.
    engine.set_enabled(false);
    EXPECT_FALSE(sounding());
    EXPECT_FALSE(tyres.playing());
    EXPECT_EQ(world.trace().of_kind("sound").size(), 4u)
        << "the hum started twice, tyres and wind once: traced";
}

TEST_F(Hum, TheEngineSpeedClimbsInEachGearDropsAtEachChangeAndRevsWithThePedal) {
    // Runs well past the last change, so the top gear is covered too.
    const double top = engine.shift_speeds.back() * 1.6;
    double last = engine.note(0, 0).rpm;
    EXPECT_EQ(last, engine.idle_rpm) << "standing at idle";
    int changes = 0;
    for (double v = 0.1; v < top; v += 0.1) {
        EngineNote n = engine.note(v, 0), pressed = engine.note(v, 1);
        EXPECT_GE(n.rpm, engine.idle_rpm);
        EXPECT_LE(pressed.rpm, engine.max_rpm);
        EXPECT_GE(pressed.rpm, n.rpm) << v << " m/s: the pedal never lowers the revs";
        EXPECT_GT(pressed.volume, n.volume) << v << " m/s: the pedal is heard";
        EXPECT_NEAR(n.pitch, n.rpm / engine.recorded_rpm, 1e-9);
        // Within a gear the revs climb with speed, so a fall of more than 100 between speeds 0.1
        // m/s apart counts as a change up. Only the values with the pedal up are compared; mixing
        // in pressed ones would fake drops.
        if (n.rpm < last - 100) ++changes;
        last = n.rpm;
    }
    EXPECT_EQ(changes, static_cast<int>(engine.shift_speeds.size())) << "a drop at every change up";
    EXPECT_GT(engine.note(0, 1).rpm, engine.idle_rpm + 200) << "revving at a standstill";
    // Far beyond the speeds tried above, to show that the volume is capped.
    EXPECT_LE(engine.note(100, 1).volume, engine.full_volume);
}

TEST_F(Hum, WithAKeyStartItIsSilentUntilTheKeyThenRunsUntilTheEngineStops) {
    // Set before the first frame, so the engine never gets to start by itself.
    engine.key_start = true;
    world.frames(30);
    EXPECT_FALSE(sounding()) << "standing with the engine off";
    // Called by name, the way a scene's button reaches it; the hum is looked for after the next
    // frame.
    call_operation(engine, "StartEngine", Arg{});
    world.frame();
    EXPECT_TRUE(sounding());
    bus.controller->engine_running = false;
    world.frame();
    EXPECT_FALSE(sounding()) << "the level's end stops the engine";
}

} // namespace
