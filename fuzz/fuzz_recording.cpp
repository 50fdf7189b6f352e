// Recording bytes to a checked recording or a refusal that names the file.
#include "fuzz/inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = fuzz::recording_input({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_recording: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
