// Recording bytes to a checked recording, replayed a few frames, or a refusal that names the file.
#include "fuzz/inputs.h"
#include "platform/services/standard_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::World* world =
        new engine::World(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    std::string problem = fuzz::recording_input(*world, {reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_recording: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
