// One automation driver line, in a session that goes on.
#include "fuzz/inputs.h"
#include "platform/services/standard_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // World and driver are made on the first input and kept for the whole run, so what one line
    // changes is there for the next. The driver is built on the world, so it comes second.
    static engine::World* world =
        new engine::World(fuzz::world_options(BUSGAME_FIXTURES), engine::standard_services());
    static engine::Driver* driver = new engine::Driver(*world);
    std::string problem = fuzz::driver_input(*driver, {reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_driver: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
