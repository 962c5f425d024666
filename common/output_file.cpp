#include "common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zorvik {

namespace {
// Where "-" is written: the standard output, or the copy of it that ReserveStandardOutput keeps.
int g_standardOutput = STDOUT_FILENO;

constexpr int kMostLinks = 40;  // as the kernel's own limit on following links

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with the symbolic links of its last part followed, also to a target that does not exist
// yet (which is then made, and the link stays). False (errno set) for a loop or a failure.
bool FollowLinks(std::string path, std::string& target) {
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            target = path;
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            target = path;
            return true;
        }
        std::vector<char> link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            return false;
        }
        const std::string to(link.data(), static_cast<size_t>(length));
        path = to.empty() || to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // the rename itself on disk; what was written is safe either way
        ::close(fd);
    }
}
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

bool COutputFile::Adopt(int fd, const std::string& what) {
    m_file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (m_file == nullptr) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return Fail(what, error);
    }
    return true;
}

void COutputFile::Discard() {
    m_inPlace = false;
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

bool COutputFile::Open(const std::string& path, bool waitForReader, mode_t newFileMode) {
    Discard();
    m_error.clear();
    if (path == "-") {
        return Adopt(::fcntl(g_standardOutput, F_DUPFD_CLOEXEC, 0),
                     "cannot write to the standard output");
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
        return Adopt(fd, "cannot open");
    }
    std::string target;
    if (!FollowLinks(path, target)) {
        return Fail("cannot follow its links", errno);
    }
    mode_t mode = newFileMode;
    bool replace = true;
    if (exists) {
        if (::access(target.c_str(), W_OK) != 0) {
            return Fail("cannot be written", errno);
        }
        mode = status.st_mode & 07777;
        // Replaced only where the new file is the same file to everyone: one name, the same
        // owner, group and mode. A hard-linked file, or another user's, is written in place.
        replace = status.st_nlink == 1 && (status.st_uid == ::geteuid() || ::geteuid() == 0);
    }
    if (replace) {
        std::vector<char> name(target.begin(), target.end());
        const std::string suffix = ".tmp-XXXXXX";
        name.insert(name.end(), suffix.begin(), suffix.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        const uid_t owner = !exists || status.st_uid == ::geteuid() ? uid_t(-1) : status.st_uid;
        const gid_t group = exists ? status.st_gid : gid_t(-1);
        if (fd >= 0 && ::fchown(fd, owner, group) == 0 && ::fchmod(fd, mode) == 0) {
            if (!Adopt(fd, "cannot open the temporary file")) {
                ::unlink(name.data());
                return false;
            }
            m_temporary = name.data();
            m_target = target;
            return true;
        }
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.data());
        }
        if (!exists) {
            return Fail("cannot create a temporary file beside it", error);
        }
        // A file in a folder that takes no new file (or whose owner cannot be kept): in place.
    }
    m_inPlace = Adopt(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY), "cannot open");
    return m_inPlace;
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
    if (written && m_inPlace) {  // cut to what was written
        const long length = std::ftell(file);
        if (length < 0 || ::ftruncate(::fileno(file), length) != 0) {
            written = false;
            error = errno;
        }
    }
    if (written && (!direct || m_inPlace) && ::fsync(::fileno(file)) != 0) {
        written = false;
        error = errno;
    }
    m_inPlace = false;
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
    if (!direct) {
        SyncFolder(FolderOf(m_target));
    }
    m_temporary.clear();
    m_target.clear();
    return true;
}

}  // namespace zorvik
