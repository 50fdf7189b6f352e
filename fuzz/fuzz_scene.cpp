// Scene file bytes to a loaded or refused scene.
#include "fuzz/inputs.h"
#include "platform/services/standard_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::World* world =
        new engine::World(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    std::string problem = fuzz::scene_input(*world, {reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        // The reason is printed before the abort, because the abort ends the process; that crash
        // is what makes the fuzzer report the input as a finding.
        std::fprintf(stderr, "fuzz_scene: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
