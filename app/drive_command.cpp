/*
 * Runs one World from JSON commands read on stdin, answering each on stdout. A line goes to
 * engine::Driver and its answer is flushed before the next line is read, until the driver is
 * finished or the input ends. With --record, a Recorder is set up before the first command, and
 * commands a replay could not repeat are answered with an error instead of reaching the driver.
 * Afterwards the recording is finished and the trace stream checked: exit code 1 means that one of
 * these failed, 2 that the session could not start.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/commands.h"
#include "game/menus/level_selection.h"
#include "platform/automation/driver.h"
#include "platform/automation/recording.h"
#include "platform/services/standard_services.h"

namespace app {

void add_drive_command(CLI::App& app, GlobalOptions& options) {
    auto* drive = app.add_subcommand(
        "drive",
        "Automation driver: JSON commands, one per line, on stdin; one JSON answer per line on stdout "
        "(see docs/automation.md; {\"cmd\":\"help\"} lists the commands)");
    // Shared with the callback, which runs after this function has returned; the option writes
    // into the same string.
    auto record = std::make_shared<std::string>();
    drive->add_option("--record", *record,
                      "Write a recording of the session to FILE, for busgame replay (docs/replays.md); "
                      "commands that change the game other than through its input are refused then");
    drive->callback([&options, record] {
        if (!record->empty()) check_output("drive", "--record " + *record, *record, options);
        engine::World world(options.world_options(), engine::standard_services());
        std::unique_ptr<engine::Recorder> recorder;
        if (!record->empty()) {
            try {
                recorder = std::make_unique<engine::Recorder>(
                    world, *record,
                    engine::capture_start(world, engine::Value::object().set("command", "drive")));
            } catch (const std::exception& e) {
                std::cerr << "busgame drive: --record: " << e.what() << '\n';
                throw CLI::RuntimeError(2);
            }
        }
        engine::Driver driver(
            world, {.set_level = [&world](int level) { game::set_level_from_outside(world, level); }});
        // What a replay could not repeat: changes made other than through the game's input.
        static const std::set<std::string> kUnrecordable{"call",           "set",  "set_pref", "set_static",
                                                         "set_time_scale", "stop", "record"};
        std::string line;
        while (!driver.finished() && std::getline(std::cin, line)) {
            // A blank line gets no answer, so a client must not wait for one. The \r covers input
            // with Windows line ends.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            if (recorder) {
                // Parsing with exceptions off turns malformed text into a value that is no object,
                // so it falls through to the driver. The is_string test comes before get, which
                // would throw for {"cmd":5}.
                auto cmd = nlohmann::json::parse(line, nullptr, false);
                if (cmd.is_object() && cmd.contains("cmd") && cmd["cmd"].is_string() &&
                    kUnrecordable.count(cmd["cmd"].get<std::string>())) {
                    std::cout
                        << nlohmann::ordered_json{{"ok", false},
                                                  {"error",
                                                   "\"" + cmd["cmd"].get<std::string>() +
                                                       "\" cannot be recorded: a replay could not repeat it"}}
                               .dump()
                        << std::endl;
                    continue;
                }
            }
            // endl flushes, without which a client at the other end of a pipe could wait for an
            // answer still held in the buffer.
            std::cout << driver.handle(line) << std::endl;
        }
        int code = 0;
        if (recorder) {
            try {
                recorder->finish();
            } catch (const std::exception& e) {
                std::cerr << "busgame drive: --record " << *record << ": " << e.what() << '\n';
                code = 1;
            }
        }
        // Checked even when the recording failed, so that both problems are reported.
        if (!world.trace().stream_error().empty()) {
            std::cerr << "busgame drive: " << world.trace().stream_error() << '\n';
            code = 1;
        }
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace app
