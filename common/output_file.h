// Where a recording, a rendered video or a whole file (settings.txt, ReplaceFileContent) is
// written. A regular file (or a new name) is written through a temporary file beside it, which
// takes its place only on Commit(), so a reader never sees half a file and a failed run leaves the
// old one; the temporary file has the old file's mode, owner and group, and for a symbolic link
// (also one to a file not made yet) it lies beside the link's target, which is the file replaced.
// A regular file that may not be replaced so (hard-linked, another user's, in a folder that takes
// no new file) is written in place and cut to its new length on Commit(). A file that cannot be
// opened for writing (read-only, mode 0) is refused and left as it was. Anything else that
// exists under the name (a device such as /dev/null, a fifo that another program reads, a
// terminal) is opened and written directly, never replaced. "-" is the standard output.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace zorvik {

class COutputFile {
public:
    // Keeps the standard output for the data written to "-" and sends everything else that a
    // part of the program prints there (a script's print()) to the standard error instead, so a
    // video piped to another program is never mixed with text. Call before any thread starts.
    static bool ReserveStandardOutput();

    COutputFile() = default;
    // Without a successful Commit() a temporary file is removed; a direct target is closed.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Opens `path` as above. False with Error() saying why (a folder, a regular file that may
    // not be written, a temporary file that cannot be made). A fifo is waited for until a
    // program opens it for reading, unless `waitForReader` is false (a daemon that must not stop
    // serving): then a fifo that nobody reads is refused.
    // A new file gets `newFileMode`.
    bool Open(const std::string& path, bool waitForReader = true, mode_t newFileMode = 0644);

    std::FILE* Stream() const { return m_file; }
    bool IsOpen() const { return m_file != nullptr; }
    // True for a target written directly or in place (not through a temporary file).
    bool IsDirect() const { return m_temporary.empty(); }

    // Flushes and closes; a regular file is synced to disk and renamed into place. False with
    // Error() on a failure (the temporary file is then removed).
    bool Commit();

    // Closes without completing: a temporary file is removed, the old file stays.
    void Discard();

    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& what, int error);
    // Writes to `fd` from now on; false with `what` and the reason when it is -1 or cannot be
    // used (it is then closed).
    bool Adopt(int fd, const std::string& what);

    std::FILE* m_file = nullptr;
    std::string m_target;     // the file replaced by Commit(); empty for a direct target
    std::string m_temporary;  // the temporary file; empty for a direct target
    std::string m_error;
    bool m_inPlace = false;  // a regular file written in place: cut to its length on Commit()
};

}  // namespace zorvik
