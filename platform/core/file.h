#pragma once
// Reading a whole file that someone else gave us. A limit keeps /dev/zero, a FIFO or a huge file
// from growing memory without bound: past it the file is refused, never read in part.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

// What went wrong, as one line naming the file: "FILE: cannot be read (why)" or "FILE: more
// than N MB".
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMB = 1024 * 1024;

// The bytes of `file`, at most `limit` of them; throws FileError.
std::string read_file(const std::filesystem::path& file, std::size_t limit);

} // namespace engine
