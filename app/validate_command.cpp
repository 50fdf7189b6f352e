#include <iostream>

#include "app/commands.h"
#include "platform/services/standard_services.h"

namespace app {

void add_validate_command(CLI::App& app, GlobalOptions& options) {
    auto* validate =
        app.add_subcommand("validate", "Load every scene of the build list and report every problem");
    validate->callback([&options] {
        auto opts = options.world_options();
        opts.quiet = true;
        engine::World world(opts, engine::standard_services());
        const auto& scenes = world.build_list().scenes;
        int problems = 0;
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            auto errors = world.check_scene(static_cast<int>(i));
            std::cout << (errors.empty() ? "ok      " : "BROKEN  ") << scenes[i].name << " ("
                      << scenes[i].file.string() << ")\n";
            for (auto& e : errors)
                std::cout << "    " << e << '\n';
            problems += static_cast<int>(errors.size());
        }
        std::cout << scenes.size() << " scenes checked, " << problems << " problems\n";
        if (problems > 0) throw CLI::RuntimeError(1);
    });
}

} // namespace app
