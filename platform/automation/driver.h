#pragma once
// The automation driver: one JSON object per line in, one per line out
// ({"ok":true,...} or {"ok":false,"error":"..."}). A bad line gets an error answer and the
// session goes on. docs/automation.md lists the commands.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class World;

class Driver {
public:
    struct Options {
        // Sets the game's level index before a scene loads ("load" with "level").
        std::function<void(int)> set_level;
    };
    Driver(World& world, Options options = {}) : world_(world), options_(std::move(options)) {}

    // Answers one command line.
    std::string handle(std::string_view line);
    bool finished() const { return finished_; }

private:
    World& world_;
    Options options_;
    bool finished_ = false;
};

} // namespace engine
