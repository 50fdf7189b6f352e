/*
 * Adds the subcommand whose callback builds one World and runs engine::validate_scene on each
 * entry of its build list, printing a verdict and the findings scene by scene. A requested schema
 * is written first, before the World exists, so it comes out even when the scenes are broken.
 * Errors are totalled as problems and end the command with status 1, while warnings are only
 * counted. An empty build list also ends with status 1.
 */
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "platform/scene/scene_schema.h"
#include "platform/scene/validate.h"
#include "platform/services/standard_services.h"

namespace app {

void add_validate_command(CLI::App& app, GlobalOptions& options) {
    auto* validate = app.add_subcommand(
        "validate",
        "Load every scene of the build list and report every problem: what the loader refuses, "
        "then what would not play (entries the scripts need, tags, unbound buttons, clips, materials)");
    // Held by shared pointer because the parser fills it, and the callback reads it, after this
    // function has returned. It stays empty when the option is not given.
    auto schema = std::make_shared<std::string>();
    validate
        ->add_option("--json-schema", *schema,
                     "Also write a JSON Schema of the scene format to FILE, for an editor to complete and "
                     "check scene files")
        ->type_name("FILE");
    validate->callback([&options, schema] {
        const std::string& schema_file = *schema;
        // Started before the schema and the World, so the time printed at the end includes both. A
        // steady clock is unaffected by changes to the system time.
        auto began = std::chrono::steady_clock::now();
        if (!schema_file.empty()) {
            check_output("validate", "--json-schema " + schema_file, schema_file, options);
            std::ofstream out(schema_file, std::ios::binary);
            out << engine::scene_json_schema_text();
            out.close();
            // One test after close covers every stage: a failed open makes the insertion do
            // nothing and leaves the stream failed, and close flushes, so late write errors show
            // as well.
            if (!out) {
                std::cerr << "validate: cannot write " << schema_file << '\n';
                throw CLI::RuntimeError(1);
            }
            std::cout << "schema written to " << schema_file << '\n';
        }
        auto opts = options.world_options();
        opts.quiet = true;
        engine::World world(opts, engine::standard_services());
        const auto& scenes = world.build_list().scenes;
        if (scenes.empty()) {
            // Nothing to check is not a clean bill: the build list is missing or lists nothing.
            std::cout << "validate: " << (world.options().assets_dir / "scenes" / "build.json").string()
                      << ": no scenes to check (the build list is missing or empty)\n";
            throw CLI::RuntimeError(1);
        }
        std::size_t problems = 0, warnings = 0;
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            auto report = engine::validate_scene(world, static_cast<int>(i));
            // Errors outrank warnings: a scene with 2 errors and 3 warnings prints BROKEN, yet
            // still adds 2 to problems and 3 to warnings. The labels are padded to eight
            // characters so that the scene names line up.
            const char* status = !report.errors.empty()     ? "BROKEN  "
                                 : !report.warnings.empty() ? "warn    "
                                                            : "ok      ";
            std::cout << status << scenes[i].name << " (" << scenes[i].file.string() << ")\n";
            for (auto& e : report.errors)
                std::cout << "    " << e << '\n';
            for (auto& w : report.warnings)
                std::cout << "    " << w << '\n';
            problems += report.errors.size();
            warnings += report.warnings.size();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        char took[32];
        std::snprintf(took, sizeof took, "%.2f", seconds);
        std::cout << "validate: " << scenes.size() << " scene" << (scenes.size() == 1 ? "" : "s") << ", "
                  << problems << " problem" << (problems == 1 ? "" : "s");
        if (warnings > 0) std::cout << ", " << warnings << " warning" << (warnings == 1 ? "" : "s");
        std::cout << " in " << took << " s\n";
        // Thrown only after all scenes and the summary are printed, so one run shows every
        // finding.
        if (problems > 0) throw CLI::RuntimeError(1);
    });
}

} // namespace app
