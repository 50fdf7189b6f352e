// The SDL2_mixer device on SDL's "dummy" driver (mixes, plays nowhere) and "disk" driver (writes
// what it mixes to a file): no sound card and no display needed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>

#include "platform/audio/sdl_audio.h"
#include "platform/core/world.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// Checks the SDL2_mixer device in three ways: committed clips decoded one by one, the device
// driven directly, and a World with the device attached by attach_sdl_audio. The kClips table
// feeds both the decoding test and the check that the audio folder holds no stray file. World
// tests read their results from the trace's sound and log events, while the listener test reads
// back the samples that the disk driver wrote. Decoding goes through SDL_mixer's open device, so a
// device has to be alive while decode runs.
std::filesystem::path assets() {
    return std::filesystem::path(BUSGAME_SOURCE_DIR) / "assets";
}

WorldOptions quiet(std::filesystem::path assets_dir = assets()) {
    WorldOptions o;
    o.quiet = true;
    o.assets_dir = std::move(assets_dir);
    return o;
}

std::vector<std::string> log_lines(World& w) {
    std::vector<std::string> out;
    for (auto& e : w.trace().of_kind("log"))
        out.push_back(e.data.find("line")->as_string());
    return out;
}

// A temporary assets folder with the build list and whatever clip files a test writes.
struct TempAssets {
    // The process id and test name keep tests running side by side out of each other's folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("busgame-audio-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folders come first because an ofstream does not create them. The temporary stream closes
    // at the end of its statement, so the build list is complete before a World can read it.
    TempAssets() {
        std::filesystem::create_directories(dir / "audio");
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": []})";
    }
    // The test declares its World after this object, so the World is destroyed first and the
    // folder goes last.
    ~TempAssets() { std::filesystem::remove_all(dir); }
    void write(const std::string& file, const std::string& bytes) {
        std::ofstream(dir / "audio" / file) << bytes;
    }
    // Both paths come from clip_file, so the copy lands where the device will look for it.
    // copy_file throws if the source is absent or the target already exists.
    void copy_clip(const std::string& clip) {
        std::filesystem::copy_file(clip_file(assets(), clip), clip_file(dir, clip));
    }
};

// What the game names, how long each clip may sensibly be, and whether it loops.
struct Clip {
    const char* name;
    // Bounds in seconds, both inclusive.
    double min_s, max_s;
    // Turns on the seam check, which makes sense only for a clip whose end runs into its start.
    bool loop;
};
// Table and audio folder must agree both ways: a file without an entry fails
// EveryCommittedClipIsOneTheGameNames, and an entry without a file fails its ClipFile test at the
// load.
const Clip kClips[] = {
    // The sound director's clips.
    {"door", 0.3, 3, false},
    {"reverse_beep", 0.5, 5, false},
    {"voice_stop_here", 1, 8, false},
    {"horn1", 0.2, 2, false},
    {"horn2", 0.2, 2, false},
    {"voice_stop_to_listen", 1, 8, false},
    {"voice_other_driver", 1, 10, false},
    {"voice_stop_for_students", 1, 8, false},
    {"door_open", 0.5, 5, false},
    {"door_close", 0.5, 5, false},
    {"indicator_left_on", 0.5, 4, false},
    {"indicator_left_off", 0.5, 4, false},
    {"indicator_right_on", 0.5, 4, false},
    {"indicator_right_off", 0.5, 4, false},
    {"hazards_on", 0.5, 4, false},
    {"hazards_off", 0.5, 4, false},
    {"camera_change", 0.05, 0.6, false},
    {"voice_open_the_door", 1, 8, false},
    {"voice_door_to_get_off", 1, 8, false},
    // Loops and the scenes' own sounds.
    {"engine_idle", 1, 5, true},
    {"engine_start", 0.5, 3, false},
    {"tyres_road", 1, 5, true},
    {"wind", 2, 8, true},
    {"indicator_tick", 0.3, 2, true},
    {"reverse_loop", 0.4, 3, true},
    {"menu_music", 8, 60, true},
    {"ambience_street", 5, 30, true},
    {"crowd", 3, 20, true},
    {"celebration", 0.5, 5, false},
    {"fail", 0.5, 5, false},
    {"button_click", 0.02, 0.5, false},
    {"story_level1", 5, 30, false},
    {"story_level3", 5, 30, false},
    {"story_level9", 5, 30, false},
    {"child_level5", 1, 8, false},
    {"ducks_level8", 1, 6, false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Clip's namespace.
// Without it a failing case would print the struct as raw bytes.
void PrintTo(const Clip& c, std::ostream* os) {
    *os << c.name;
}

struct Decoded {
    std::vector<double> left; // the first channel, -1..1
    int rate = 0;
    // Meaningful only after a successful decode: a default Decoded has rate 0 and would divide
    // zero by zero.
    double seconds() const { return static_cast<double>(left.size()) / rate; }
};

// The clip as the device's mixer decodes it.
Decoded decode(const std::filesystem::path& file) {
    Decoded d;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec returns how many times the audio device has been opened. Expecting 1 means the
    // caller's device is open and is the only one.
    EXPECT_EQ(Mix_QuerySpec(&d.rate, &format, &channels), 1);
    EXPECT_EQ(format, AUDIO_S16SYS);
    // Mix_LoadWAV converts to the open device's rate, format and channels, which is why the rate
    // comes from the query above and not from the file.
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (!c) {
        // A function that returns a value cannot use ASSERT, so the failure is recorded here and
        // the empty result stops the test at its own ASSERT_FALSE.
        ADD_FAILURE() << file << ": " << Mix_GetError();
        return d;
    }
    auto* s = reinterpret_cast<const std::int16_t*>(c->abuf);
    // alen counts bytes and a sample takes two: 176400 bytes of stereo are 176400 / (2 * 2) =
    // 44100 frames.
    std::size_t frames = c->alen / (2 * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        d.left.push_back(s[i * static_cast<std::size_t>(channels)] / 32768.0);
    // The samples have been copied by now; s points into the chunk and dangles after this.
    Mix_FreeChunk(c);
    return d;
}

struct ClipFile : ::testing::TestWithParam<Clip> {};

TEST_P(ClipFile, DecodesToASoundOfSensibleLengthThatIsNotSilent) {
    const Clip& c = GetParam();
    // Stays open for the whole test because decode relies on it.
    SdlAudioDevice device("dummy");
    auto file = clip_file(assets(), c.name);
    std::string error;
    ASSERT_TRUE(device.load(c.name, file, error)) << error;
    Decoded d = decode(file);
    ASSERT_FALSE(d.left.empty());
    EXPECT_GE(d.seconds(), c.min_s);
    EXPECT_LE(d.seconds(), c.max_s);
    double sum = 0, peak = 0, step = 0;
    for (std::size_t i = 0; i < d.left.size(); ++i) {
        sum += d.left[i] * d.left[i];
        peak = std::max(peak, std::abs(d.left[i]));
        // The largest jump between neighbouring samples, kept as the yardstick for the loop seam.
        if (i > 0) step = std::max(step, std::abs(d.left[i] - d.left[i - 1]));
    }
    double rms = std::sqrt(sum / static_cast<double>(d.left.size()));
    EXPECT_GT(peak, 0.1) << "peak";
    EXPECT_GT(rms, 0.01) << "rms";
    EXPECT_LT(peak, 1.0) << "clipped";
    if (c.loop) {
        // Its end runs on into its start: the seam jumps no more than the sound does anywhere.
        double seam = std::abs(d.left.front() - d.left.back());
        EXPECT_LE(seam, step) << "a click where the loop wraps";
    }
}

// The suffix becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, so clip names must keep to those.
INSTANTIATE_TEST_SUITE_P(Game, ClipFile, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipFiles, EveryCommittedClipIsOneTheGameNames) {
    std::set<std::string> named;
    for (auto& c : kClips)
        named.insert(c.name);
    for (auto& e : std::filesystem::directory_iterator(assets() / "audio"))
        EXPECT_TRUE(e.path().extension() == ".ogg" && named.count(e.path().stem().string()))
            << e.path().filename() << " is not a clip the game plays";
}

TEST(SdlDevice, MissingAndUndecodableClipsAreSkippedWithOneLogLineEach) {
    TempAssets a;
    // Starts with the Ogg page marker but holds no valid page after it, so the file looks like Ogg
    // and still fails to decode.
    a.write("broken.ogg", "OggS this is not a vorbis stream at all");
    a.write("empty.ogg", "");
    a.copy_clip("horn1");
    World world(quiet(a.dir), standard_services());
    // Attaching already tries the files in the folder, so both bad ones are logged before anything
    // plays.
    ASSERT_TRUE(attach_sdl_audio(world, "dummy"));
    auto lines = log_lines(world);
    ASSERT_EQ(lines.size(), 2u) << "the files that are there are all tried at once";
    EXPECT_NE(lines[0].find("sound \"broken\" not played: cannot decode"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("sound \"empty\" not played"), std::string::npos) << lines[1];
    auto& s = world.create_scene("t").create_object("Voice").add_component<AudioSource>();
    world.frame();
    // Two rounds of four clips give eight sound events. Only "missing" adds a log line, and only
    // in the first round; the bad files were reported at the attach.
    for (int i = 0; i < 2; ++i)
        for (const char* clip : {"missing", "broken", "empty", "horn1"})
            s.play_one_shot(AudioClip{clip});
    EXPECT_EQ(world.trace().of_kind("sound").size(), 8u);
    lines = log_lines(world);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("sound \"missing\" not played: no file"), std::string::npos) << lines[2];
    // The cast holds because the attach above succeeded, so the system's device is the SDL one.
    auto& dev = static_cast<SdlAudioDevice&>(world.system<AudioSystem>().device());
    EXPECT_EQ(dev.sounding(), 2) << "the good clip played, twice";
}

TEST(SdlDevice, OneShotsNeverCutEachOther) {
    SdlAudioDevice device("dummy");
    std::string error;
    ASSERT_TRUE(device.load("reverse_beep", clip_file(assets(), "reverse_beep"), error)) << error;
    ASSERT_TRUE(device.load("engine_idle", clip_file(assets(), "engine_idle"), error)) << error;
    device.start_loop(1, "engine_idle", {0.5}, true);
    // SDL_mixer allocates 8 channels by default, so 48 overlapping one-shots would run out if each
    // needed one of those.
    for (int i = 0; i < 48; ++i)
        device.play_one_shot("reverse_beep", {1});
    EXPECT_EQ(device.sounding(), 49) << "every one-shot sounds (each is 2 s long) and the loop too";
    device.stop_loop(1);
    EXPECT_EQ(device.sounding(), 48) << "stopping the loop leaves the one-shots";
}

TEST(SdlDevice, WithoutASoundDeviceTheGamePlaysSilentlyWithOneLogLine) {
    World world(quiet(), standard_services());
    EXPECT_FALSE(attach_sdl_audio(world, "no-such-driver"));
    auto& s = world.create_scene("t").create_object("Voice").add_component<AudioSource>();
    world.frame();
    s.play_one_shot(AudioClip{"horn1"});
    s.play_one_shot(AudioClip{"door"});
    auto lines = log_lines(world);
    // Two clips were played, yet the only line is the one about the driver: a silent game does not
    // complain clip by clip.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("playing without sound: ", 0), 0u) << lines[0];
    EXPECT_EQ(world.trace().of_kind("sound").size(), 2u);
}

// What the disk driver wrote while a world played the door clip at a listener volume.
std::vector<std::int16_t> recorded(double listener) {
    // The listener volume is in the name, so the loud and the muted recording get separate files.
    auto file = std::filesystem::temp_directory_path() /
                ("busgame-disk-" + std::to_string(::getpid()) + "-" + std::to_string(listener) + ".raw");
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        // The inner block destroys the World, and the device with it, before the file is read. The
        // variable above has to be set before the attach, because SDL reads it on opening the disk
        // driver.
        World world(quiet(), standard_services());
        EXPECT_TRUE(attach_sdl_audio(world, "disk"));
        // Set before the horn plays; otherwise the start of the muted recording could be loud.
        set_listener_volume(world, listener);
        auto& s = world.create_scene("t").create_object("Door").add_component<AudioSource>();
        world.frame();
        s.play_one_shot(AudioClip{"horn1"});
        // The driver mixes on its own thread in real time, so the test has to wait for samples to
        // be written.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> out;
    std::int16_t v;
    // Reads native 16-bit samples; an odd byte at the end fails the read and is dropped.
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        out.push_back(v);
    std::filesystem::remove(file);
    return out;
}

TEST(SdlDevice, TheListenerVolumeMutesTheOutput) {
    auto loud = recorded(1);
    auto muted = recorded(0);
    ASSERT_GT(loud.size(), 4410u) << "the disk driver wrote a tenth of a second at least";
    ASSERT_GT(muted.size(), 4410u);
    auto peak = [](const std::vector<std::int16_t>& v) {
        int p = 0;
        for (auto s : v)
            p = std::max(p, std::abs(static_cast<int>(s)));
        return p;
    };
    EXPECT_GT(peak(loud), 3000) << "the horn is heard";
    EXPECT_EQ(peak(muted), 0) << "paused: not a sample";
}

} // namespace
