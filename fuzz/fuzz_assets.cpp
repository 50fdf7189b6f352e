// Build list or material file bytes to what the format allows, or a refusal naming the file.
#include "fuzz/inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = fuzz::assets_input({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_assets: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
