// A preference key and value: key bytes, a NUL, the value's text.
#include "fuzz/inputs.h"
#include "platform/services/standard_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::World* world =
        new engine::World(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    static engine::Driver* driver = new engine::Driver(*world);
    std::string problem = fuzz::pref_input(*world, *driver, {reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_pref: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
