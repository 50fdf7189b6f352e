// --script bytes to events that all come due, in order, or a refusal naming the line.
#include "fuzz/inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = fuzz::script_input({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_script: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
