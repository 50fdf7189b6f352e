/*
 * Appends each reported event as a JSON line to a file opened once for the life of the service,
 * syncs it, then traces the event. File and trace are independent: a failed write is logged and
 * the event is still traced.
 */
#include "platform/services/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine {

namespace {

// Makes a new directory entry durable, as far as the system allows; failures are ignored. An empty
// path stands for the current folder.
void sync_folder(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// write may take fewer bytes than asked or be interrupted by a signal, so this goes on until
// nothing is left. On false, errno still holds the reason for the caller's message.
bool write_all(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

AnalyticsService::AnalyticsService(std::filesystem::path file, Trace* trace, Log* log)
    : file_(std::move(file)), trace_(trace), log_(log) {
    if (file_.empty()) return;
    std::error_code ec;
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec)
        throw std::runtime_error("analytics: cannot create folder " + file_.parent_path().string() + ": " +
                                 ec.message());
    // Must be asked before open, because O_CREAT makes the file exist either way.
    bool existed = std::filesystem::exists(file_, ec);
    fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error("analytics: cannot open " + file_.string() + ": " + std::strerror(errno));
    // A new file's name must reach the disk too, or a power cut could lose every line in it.
    if (!existed) sync_folder(file_.parent_path());
}

AnalyticsService::~AnalyticsService() {
    if (fd_ >= 0) ::close(fd_);
}

void AnalyticsService::report(const std::string& name) {
    if (fd_ >= 0) {
        Value line = Value::object();
        line.set("event", name);
        line.set("time", static_cast<std::int64_t>(std::time(nullptr)));
        // One write per line, so lines from two runs appending at once never interleave.
        if (!write_all(fd_, to_json(line) + "\n") || ::fsync(fd_) != 0) {
            if (log_) log_->error("analytics: cannot write " + file_.string() + ": " + std::strerror(errno));
        }
    }
    if (trace_ && trace_->on()) {
        Value d = Value::object();
        d.set("event", name);
        trace_->record("analytics", std::move(d));
    }
}

} // namespace engine
