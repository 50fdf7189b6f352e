// busgame replay: plays a recorded run again, headless, from the saves it started from, in a
// temporary data folder (never the player's), and compares the trace with the recorded one.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "platform/automation/recording.h"
#if BUSGAME_WINDOW
#include <chrono>
#include <thread>

#include "app/window_module.h"
#endif
#include "platform/services/standard_services.h"

namespace app {

namespace {

// Filled by the parser and read by run_replay once the callback fires. An empty trace means that
// no trace file is written.
struct ReplayArgs {
    std::string file;
    std::string trace;
    bool window = false;
    std::string window_size = "1280x720";
    std::vector<std::string> screenshots; // SECONDS FILE pairs
};

// A fresh folder under the system's temporary one, gone when the replay ends.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the name of the folder it made.
        std::string pattern = (std::filesystem::temp_directory_path() / "busgame-replay-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder");
        path = pattern;
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without throwing it; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Returns 0 for a match, 1 for a difference or a trace that could not be written, and 2 for
// refused input or a world that cannot start; a window run that fails returns its own code. The
// cheap refusals come first, before the temporary folder exists.
int run_replay(const GlobalOptions& options, const ReplayArgs& args) {
    engine::Recording rec;
    try {
        rec = engine::read_recording(args.file);
        // Before anything is made or written: a static that cannot take its value is a refusal.
        engine::restore_statics(rec);
    } catch (const engine::RecordingError& e) {
        std::cerr << "busgame replay: refused: " << e.what() << '\n';
        return 2;
    }
#if !BUSGAME_WINDOW
    if (args.window) {
        std::cerr
            << "busgame replay: --window: this build has no window (configured with -DBUSGAME_WINDOW=OFF); "
               "replay without --window checks it headless\n";
        return 2;
    }
#endif
    if (!args.trace.empty()) {
        if (auto why = engine::refused_output(args.trace, options.data_folder())) {
            std::cerr << "busgame replay: --trace " << args.trace << ": " << *why << '\n';
            return 2;
        }
    }
    // Declared before the world so that it is destroyed after it: the folder goes only once the
    // world using it is gone. This holds for every return below.
    TempFolder data;
    std::unique_ptr<engine::World> world;
    try {
        auto wo = engine::replay_world_options(rec, data.path);
        // The assets come from this command's own options, replacing whatever replay_world_options
        // filled in.
        wo.assets_dir = options.world_options().assets_dir;
        if (!args.trace.empty()) {
            // Written over only now that the recording has been read and checked.
            std::ofstream(args.trace, std::ios::trunc);
            wo.trace->stream = args.trace;
        }
        world = std::make_unique<engine::World>(wo, engine::standard_services());
    } catch (const std::exception& e) {
        std::cerr << "busgame replay: cannot start: " << e.what() << '\n';
        return 2;
    }
    std::cout << "replay: " << args.file << ": " << rec.frame_count << " frames" << std::endl;
    engine::Replayer replayer(*world, rec);
    // Goes false at the first difference and never back to true, as the headless loop stops there
    // and the window run only ever clears it.
    bool same = true;
#if BUSGAME_WINDOW
    // The else that ends this branch takes the headless loop behind the #endif as its body. In a
    // build without a window both are gone and the loop stands alone.
    if (args.window) {
        // At the recorded pace: each frame waits until its recorded time has passed on the wall clock.
        engine::PlayOptions po;
        po.pause_on_focus_loss = false;
        parse_window_size(args.window_size, po.window.width, po.window.height);
        if (!parse_screenshots(args.screenshots, po.screenshots)) return 2;
        auto wall = std::chrono::steady_clock::now();
        po.before_frame = [&] {
            if (replayer.done()) return false;
            replayer.before_frame();
            // The deadline is counted from one fixed start, so a late frame does not push back the
            // ones after it. With the world's clock at 1000000000 ns and a frame of 20000000 ns,
            // it waits until 1.02 s after the start; a deadline already past does not wait.
            std::this_thread::sleep_until(
                wall + std::chrono::nanoseconds(world->clock().real_nanos() + world->frame_time()));
            return true;
        };
        // after_frame is called first in the condition, so it runs for each frame even after a
        // difference, while same lets the message through only once.
        po.after_frame = [&] {
            // A difference is reported at the end; the run goes on showing what the game does.
            if (!replayer.after_frame() && same) {
                same = false;
                std::cout << "replay: MISMATCH at " << replayer.difference() << std::endl;
            }
        };
        int code = app::play_in_window(*world, po);
        if (code != 0) return code;
        // A run cut short has no full digest to compare, so the result rests on the frames shown
        // so far: 0 if they all agreed.
        if (!replayer.done()) {
            std::cout << "replay: the window was closed at frame " << replayer.frame() << " of "
                      << rec.frame_count << '\n';
            return same ? 0 : 1;
        }
    } else
#endif
        while (!replayer.done() && same) {
            replayer.before_frame();
            world->frame();
            same = replayer.after_frame();
        }
    std::cout << "recorded digest " << engine::hex(rec.digest) << " (" << rec.events << " trace events)\n"
              << "replayed digest " << engine::hex(replayer.digest()) << " (" << replayer.events()
              << " trace events" << (same ? "" : " up to the difference") << ")\n";
    // Tested before the comparison results, so a failed trace file gives 1 even when the replay
    // itself matches.
    if (!world->trace().stream_error().empty()) {
        std::cerr << "busgame replay: --trace " << args.trace << ": " << world->trace().stream_error()
                  << '\n';
        return 1;
    }
    if (!same) {
        std::cout << "replay: MISMATCH at " << replayer.difference() << '\n';
        return 1;
    }
    // Reached only when no frame differed; the digest is a second check, over the whole trace.
    if (replayer.digest() != rec.digest) {
        std::cout << "replay: MISMATCH: every frame agreed but the digests differ\n";
        return 1;
    }
    std::cout << "replay: match\n";
    return 0;
}

} // namespace

// The argument struct is shared: the callback's copy of the pointer keeps it alive after this
// function returns, when the parser writes to it.
void add_replay_command(CLI::App& app, GlobalOptions& options) {
    auto args = std::make_shared<ReplayArgs>();
    auto* cmd = app.add_subcommand(
        "replay",
        "Play a recorded run (busgame autoplay --record, busgame play --record) again headless, from the "
        "saves it started from in a temporary data folder, and compare its trace digest with the recorded "
        "one: exit 0 when they match, 1 naming the first frame that differs, 2 for a file that is "
        "truncated, of another version or edited");
    cmd->add_option("FILE", args->file, "The recording")->required();
    cmd->add_option("--trace", args->trace, "Write the replayed trace to OUT, one JSON object a line");
    cmd->add_flag("--window", args->window, "Show the replay in the window instead of checking it");
    cmd->add_option("--window-size", args->window_size, "With --window: its size in points, WxH")
        ->check([](const std::string& s) {
            int w = 0, h = 0;
            return parse_window_size(s, w, h)
                       ? std::string()
                       : std::string("expected WxH from 64x64 to 16384x16384, e.g. 1280x720");
        });
    cmd->add_option("--screenshot-at", args->screenshots,
                    "With --window: save a PNG of the frame drawn at SECONDS of the recorded run's time")
        ->type_name("SECONDS FILE")
        ->expected(2)
        ->take_all();
    cmd->callback([&options, args] {
        int code = run_replay(options, *args);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace app
