#include "common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Where "-" is written: the standard output, or the copy of it that ReserveStandardOutput keeps.
int g_standardOutput = STDOUT_FILENO;
}  // namespace

bool COutputFile::ReserveStandardOutput() {
    if (g_standardOutput != STDOUT_FILENO) {
        return true;
    }
    std::fflush(stdout);
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (kept >= 0) {
            ::close(kept);
        }
        return false;
    }
    g_standardOutput = kept;
    return true;
}

COutputFile::~COutputFile() {
    Discard();
}

bool COutputFile::Fail(const std::string& what, int error) {
    m_error = error != 0 ? what + ": " + std::strerror(error) : what;
    return false;
}

void COutputFile::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        if (!m_temporary.empty()) {
            ::unlink(m_temporary.c_str());
        }
    }
    m_temporary.clear();
    m_target.clear();
}

bool COutputFile::Open(const std::string& path, bool waitForReader) {
    Discard();
    m_error.clear();
    if (path == "-") {
        const int fd = ::fcntl(g_standardOutput, F_DUPFD_CLOEXEC, 0);
        m_file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (m_file == nullptr) {
            const int error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            return Fail("cannot write to the standard output", error);
        }
        return true;
    }
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        return Fail("is a folder", 0);
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // A device, a fifo: written as it is. Writes block as they do on a file.
        const bool fifo = S_ISFIFO(status.st_mode);
        const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (waitForReader ? 0 : O_NONBLOCK);
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0 && fifo && errno == ENXIO) {
            return Fail("no program reads this fifo", 0);
        }
        if (fd >= 0 && !waitForReader) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
        m_file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (m_file == nullptr) {
            const int error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            return Fail("cannot open", error);
        }
        return true;
    }
    std::string target = path;
    mode_t mode = 0644;
    if (exists) {
        if (::access(path.c_str(), W_OK) != 0) {
            return Fail("cannot be written", errno);
        }
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            target = resolved;  // through a link: its target is replaced
        }
        mode = status.st_mode & 07777;
    }
    std::vector<char> name(target.begin(), target.end());
    const std::string suffix = ".tmp-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return Fail("cannot create a temporary file beside it", errno);
    }
    ::fchmod(fd, mode);
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.data());
        return Fail("cannot open the temporary file", error);
    }
    m_temporary = name.data();
    m_target = target;
    return true;
}

bool COutputFile::Commit() {
    if (m_file == nullptr) {
        return Fail("nothing to complete", 0);
    }
    std::FILE* file = m_file;
    m_file = nullptr;
    const bool direct = m_temporary.empty();
    bool written = std::fflush(file) == 0;
    int error = errno;
    if (written && !direct && ::fsync(::fileno(file)) != 0) {
        written = false;
        error = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        if (!direct) {
            ::unlink(m_temporary.c_str());
        }
        m_temporary.clear();
        return Fail("write error", error);
    }
    if (!direct && std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = errno;
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return Fail("cannot rename the temporary file", error);
    }
    m_temporary.clear();
    m_target.clear();
    return true;
}
