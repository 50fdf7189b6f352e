#pragma once
// The automation driver: one JSON object per line in, one per line out
// ({"ok":true,...} or {"ok":false,"error":"..."}). A bad line gets an error answer and the
// session goes on. The commands are one table (driver.cpp); "help" answers it and
// docs/automation.md shows it. Like the world it drives, the driver runs on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

class Driver {
public:
    struct Options {
        // Sets the game's level index before a scene loads ("load" with "level").
        std::function<void(int)> set_level;
    };
    // One advance runs at most this many frames (about 4.6 hours of game time at 60 fps), so a
    // slip of the finger cannot hang the session; longer runs take several.
    static constexpr std::int64_t kMaxAdvanceFrames = 1'000'000;

    // A command as help lists it.
    struct CommandHelp {
        std::string name, args, help;
    };
    static std::vector<CommandHelp> commands();

    Driver(World& world, Options options = {}) : world_(world), options_(std::move(options)) {}

    // Answers one command line.
    std::string handle(std::string_view line);
    bool finished() const { return finished_; }

private:
    friend struct Session;
    World& world_;
    Options options_;
    bool finished_ = false;
};

} // namespace engine
