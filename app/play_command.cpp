/*
 * Registers the play command and runs the game in a window. The command-line options are bound to
 * file-level variables, which are filled in while the arguments are parsed; the command's callback
 * then calls play, which turns the remaining raw text into settings, builds the world and runs it.
 * On the web play returns once the session has started and the page's frame loop does the rest;
 * elsewhere it blocks until the window run ends and returns an exit code. The two parsers at the
 * top have external linkage because the replay command uses them too.
 */
#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "app/commands.h"
#if BUSGAME_WINDOW
#include "app/window_module.h"
#include "game/controls/keys.h"
#include "platform/automation/recording.h"
#include "platform/services/standard_services.h"
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace app {

// Both numbers must use up their whole side of the first x: "1280x720" gives 1280 and 720, while
// "1280x720p", "x720" and "1280x720x2" are refused. w and h may already have been written when the
// answer is false.
bool parse_window_size(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    const char* end = s.data() + s.size();
    auto a = std::from_chars(s.data(), s.data() + x, w);
    auto b = std::from_chars(s.data() + x + 1, end, h);
    return a.ec == std::errc() && a.ptr == s.data() + x && b.ec == std::errc() && b.ptr == end && w >= 64 &&
           h >= 64 && w <= 16384 && h <= 16384;
}

// Reads a flat list of alternating times and files: {"1.5", "a.png", "3", "b.png"} becomes two
// pairs. After a failure out may still hold the pairs before the bad one, so callers must stop on
// false.
bool parse_screenshots(const std::vector<std::string>& args,
                       std::vector<std::pair<double, std::string>>& out) {
    if (args.size() % 2 != 0) {
        std::cerr << "busgame: --screenshot-at takes SECONDS FILE\n";
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < args.size(); i += 2) {
        try {
            double at = std::stod(args[i]);
            // std::stod accepts "inf" and "nan", and NaN would pass the test for negatives, so
            // finiteness is checked first. The throw lands in the same catch as stod's own errors
            // and gives the same message.
            if (!std::isfinite(at) || at < 0) throw std::invalid_argument(args[i]);
            out.emplace_back(at, args[i + 1]);
        } catch (const std::exception&) {
            std::cerr << "busgame: --screenshot-at: \"" << args[i] << "\" is not a number of seconds\n";
            return false;
        }
    }
    return true;
}

namespace {

#if BUSGAME_WINDOW
// The parser keeps references to these variables and writes to them after add_play_command has
// returned, so they cannot be locals of that function.
engine::PlayOptions play_options;
std::string window_size = "1280x720";
std::vector<std::string> screenshot_args;
bool no_vsync = false;
std::string record_file;
#endif

} // namespace

void add_play_command(CLI::App& app, GlobalOptions& options) {
    auto* play_cmd = app.add_subcommand("play", "Play the game in a window (the default)");
#if BUSGAME_WINDOW
    auto& o = play_options;
    // The check runs during parsing, and an empty string from it means the value is accepted. That
    // is why play can ignore the result of parse_window_size later.
    play_cmd->add_option("--window", window_size, "Window size in points, WxH")
        ->check([](const std::string& s) {
            int w = 0, h = 0;
            return parse_window_size(s, w, h)
                       ? std::string()
                       : std::string("expected WxH from 64x64 to 16384x16384, e.g. 1280x720");
        });
    play_cmd->add_flag("--fullscreen", o.window.fullscreen, "Fill the screen");
    play_cmd->add_flag("--no-vsync", no_vsync, "Do not wait for the display's refresh");
    // Each use takes two values and take_all keeps those of every use, so giving the option twice
    // leaves four strings in one list, the shape parse_screenshots expects.
    play_cmd
        ->add_option("--screenshot-at", screenshot_args,
                     "Save a PNG of the frame drawn at SECONDS of real time")
        ->type_name("SECONDS FILE")
        ->expected(2)
        ->take_all();
    play_cmd->add_option("--frames", o.frames, "Stop after N frames")->check(CLI::PositiveNumber);
    play_cmd->add_flag("--frame-stats", o.frame_stats,
                       "Print the median and 95th-percentile frame time and the frame rate at the end");
    play_cmd
        ->add_option("--script", o.script, "Timed input events from FILE (see platform/automation/script.h)")
        ->check(CLI::ExistingFile);
    play_cmd->add_option("--scene", o.scene, "Start in this scene (a build-list name or a .json file)");
    play_cmd
        ->add_option("--render-scale", o.render_scale,
                     "Draw the 3D view at this share of the window's size (the UI stays sharp)")
        ->check(number_in(0.25, 1.0));
    play_cmd
        ->add_option("--smooth-edges", o.smooth_edges,
                     "Anti-alias the 3D view: on, off, or auto (on unless the GL is a software renderer, "
                     "where it costs a third of the frame, or does not say what it is); a browser "
                     "multisamples its canvas, a desktop smooths the view's edges in a pass")
        ->check(CLI::IsMember({"auto", "on", "off"}));
    play_cmd->add_option("--audio-driver", o.audio_driver, "SDL audio driver (\"dummy\" plays silent)");
    // The {false} suffix makes the flag store false when it is given; without the flag the default
    // in PlayOptions stands.
    play_cmd->add_flag("--no-pause-on-focus-loss{false}", o.pause_on_focus_loss,
                       "Keep playing when the window loses focus");
    play_cmd->add_option("--record", record_file,
                         "Write a recording of the run to FILE, for busgame replay (docs/replays.md)");
#endif
    // A callback returns nothing, so a non-zero exit code leaves as an exception. Both captures
    // are references and must outlive the parsing.
    play_cmd->callback([&options, &app] {
        int code = play(options, app);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

int play(GlobalOptions& options, CLI::App& cli) {
#if BUSGAME_WINDOW
    auto& o = play_options;
    parse_window_size(window_size, o.window.width, o.window.height);
    o.window.vsync = !no_vsync;
    o.keys = &game::key_map();
    // Checked before the world is built, so a bad time or a missing file name ends the command
    // with 2 and nothing started.
    if (!parse_screenshots(screenshot_args, o.screenshots)) return 2;
    engine::WorldOptions wo = options.world_options();
    wo.headless = false;
#ifdef __EMSCRIPTEN__
    // The page's frame loop calls a step per frame once main has returned to it, so the world and
    // the session live on for as long as the page does.
    (void)cli;
    // The session outlives this call, and so does what o refers to, since play_options has static
    // storage.
    auto* session = new engine::PlaySession(*new engine::World(wo, engine::standard_services()), o);
    if (!session->start()) return session->finish();
    // A rate of 0 leaves the pace to the browser's animation frames. The final false makes this
    // call return instead of simulating an endless loop, so play reaches its return while the
    // frames are still to come.
    emscripten_set_main_loop_arg(
        [](void* p) {
            auto* s = static_cast<engine::PlaySession*>(p);
            // The loop is cancelled before finish, so no further step is scheduled for a finished
            // session.
            if (!s->step()) {
                emscripten_cancel_main_loop();
                s->finish();
            }
        },
        session, 0, false);
    return 0;
#else
    engine::World world(wo, engine::standard_services()); // a windowed world keeps no journal
    if (o.scene.empty() && world.build_list().scenes.empty()) {
        std::cerr << "busgame: " << (world.options().assets_dir / "scenes" / "build.json").string()
                  << ": no scene to start (the build list is missing or empty)\n";
        return 2;
    }
    (void)cli;
    // Declared after the world it records, so it is destroyed first.
    std::unique_ptr<engine::Recorder> recorder;
    if (!record_file.empty()) {
        if (auto why = engine::refused_output(record_file, options.data_folder())) {
            std::cerr << "busgame: --record " << record_file << ": " << *why << '\n';
            return 2;
        }
        try {
            // The recorder turns on a small ring of the journal: the replay compares against it.
            recorder = std::make_unique<engine::Recorder>(
                world, record_file,
                engine::capture_start(world, engine::Value::object().set("command", "play")));
        } catch (const std::exception& e) {
            std::cerr << "busgame: --record: " << e.what() << "\n";
            return 2;
        }
    }
    int code = app::play_in_window(world, o);
    // finish is called by hand so that its failure can be reported; it then turns the exit code
    // into 1, even after a run that ended well.
    if (recorder) {
        try {
            recorder->finish();
        } catch (const std::exception& e) {
            std::cerr << "busgame: --record " << record_file << ": " << e.what() << '\n';
            code = 1;
        }
    }
    return code;
#endif
#else
    std::cout << "busgame: this build has no window (configured with -DBUSGAME_WINDOW=OFF).\n\n"
              << cli.help();
    (void)options;
    return 1;
#endif
}

} // namespace app
