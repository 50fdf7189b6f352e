/*
 * Reads a file in 64 KB chunks into one string, returning the whole content or throwing FileError;
 * the stream is closed either way.
 */
#include "platform/core/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engine {

std::string read_file(const std::filesystem::path& file, std::size_t limit) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in) throw FileError(file.string() + ": cannot be read (" + std::strerror(errno) + ")");
    std::string text;
    char buf[65536];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, in.get());
        if (n == 0) break;
        // Checked before appending, so text never outgrows the limit; a file of exactly that size
        // passes.
        if (text.size() + n > limit) {
            std::string size =
                limit >= kMB ? std::to_string(limit / kMB) + " MB" : std::to_string(limit) + " bytes";
            throw FileError(file.string() + ": more than " + size + "; not read");
        }
        text.append(buf, n);
    }
    // fread gives 0 both at the end and on failure; ferror tells them apart.
    if (std::ferror(in.get()))
        throw FileError(file.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return text;
}

} // namespace engine
