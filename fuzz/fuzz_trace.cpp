// Trace bytes to a timeline picture that is well-formed and bounded.
#include "fuzz/inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = fuzz::trace_input({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_trace: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
