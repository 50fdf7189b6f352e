/*
 * Gives the app a single play_in_window whichever way the window code is linked. Module builds
 * open a shared library, look up its entry point and keep the pointer for later calls; other
 * builds forward straight to the engine. Without BUSGAME_WINDOW nothing here is compiled.
 */
#include "app/window_module.h"

#if BUSGAME_WINDOW

#if BUSGAME_WINDOW_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>
#endif

namespace app {

#if BUSGAME_WINDOW_MODULE

namespace {

using Entry = int (*)(engine::World&, const engine::PlayOptions&);

// Follows the running executable, not the working directory: /opt/game/busgame gives
// /opt/game/busgame_window.so. If the link cannot be read, the current directory is used.
std::filesystem::path module_path() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : exe.parent_path()) / "busgame_window.so";
}

} // namespace

int play_in_window(engine::World& world, const engine::PlayOptions& options) {
    // Set only by a successful lookup, so a call after a failure tries again.
    static Entry entry = nullptr;
    if (!entry) {
        auto path = module_path();
        // Kept open for the rest of the run: the window's code may be called again (a replay).
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::cerr << "busgame: cannot open the window module " << path.string() << ": " << dlerror()
                      << '\n';
            return 1;
        }
        // The cast is unchecked: the exported function must match Entry exactly.
        entry = reinterpret_cast<Entry>(dlsym(module, "busgame_play_in_window"));
        if (!entry) {
            std::cerr << "busgame: " << path.string() << " is not this game's window module: " << dlerror()
                      << '\n';
            return 1;
        }
    }
    return entry(world, options);
}

#else

int play_in_window(engine::World& world, const engine::PlayOptions& options) {
    return engine::play_in_window(world, options);
}

#endif

} // namespace app

#endif
