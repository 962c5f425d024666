/*
 * Reads a regular file into a string under a size limit that is checked twice: against the size
 * fstat reports, then against the bytes that really arrive. A failed open, check or read throws
 * the same exception, and the descriptor wrapper closes the file on each way out.
 */
#include "common/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error_texts.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace zorvik {

namespace {
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};
}  // namespace

std::string ReadFileToStringW(std::u16string_view path, size_t limit) {
    // Not blocking: opening a fifo would wait for a writer.
    const CFileDescriptor file(
        open(WideToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    // The order matters: status is filled only once fstat has succeeded, so its mode and size are
    // looked at last.
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > limit) {
        throw CBadParam(kReadFileCannotOpen);
    }
    std::string content;
    content.reserve(static_cast<size_t>(status.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t count = read(file.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The sign is tested first, as the cast makes sense only from 0 up. With a limit of 10, a
        // tenth byte passes and an eleventh throws.
        if (count < 0 || content.size() + static_cast<size_t>(count) > limit) {
            throw CBadParam(
                kReadFileCannotOpen);  // a read error, or a file that grew past the limit
        }
        if (count == 0) {
            return content;
        }
        content.append(chunk, static_cast<size_t>(count));
    }
}

}  // namespace zorvik
