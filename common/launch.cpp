#include "common/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/text_convert.h"

extern char** environ;

namespace zorvik {

namespace {
bool IsExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The file that runs for argv[0]: itself when it holds a "/", else the first match in PATH.
std::optional<std::string> FindProgram(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        return IsExecutableFile(name) ? std::optional(name) : std::nullopt;
    }
    const char* pathVariable = std::getenv("PATH");
    std::string_view search = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        size_t colon = search.find(':');
        std::string folder(search.substr(0, colon));
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        search.remove_prefix(colon + 1);
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) {
            close(read);
            read = -1;
        }
    }
    void CloseWrite() {
        if (write >= 0) {
            close(write);
            write = -1;
        }
    }
};

// Runs in the grandchild, between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecProgram(const char* file, char* const* argv, int errorFd, int maxFd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &defaults, nullptr);
    }
    // Only stdin, stdout and stderr pass to the program.
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < maxFd; ++fd) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    execve(file, argv, environ);
    int error = errno;
    ssize_t ignored = write(errorFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

int HighestFdLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
    }
    return 65536;
}

// What starting argv[0] needs, made before fork: in the child only async-signal-safe calls follow.
struct ExecPlan {
    std::string file;
    std::vector<char*> arguments;  // into the caller's argv, ending with a null pointer
    int maxFd = 0;
    // The exec failure comes back through it; a successful exec closes it (close-on-exec)
    // unwritten.
    Pipe errors;
};

bool PlanExec(const std::vector<std::string>& argv, ExecPlan& plan) {
    if (argv.empty()) {
        return false;
    }
    std::optional<std::string> file = FindProgram(argv[0]);
    if (!file) {
        return false;
    }
    plan.file = std::move(*file);
    for (const std::string& argument : argv) {
        plan.arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    plan.arguments.push_back(nullptr);
    plan.maxFd = HighestFdLimit();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    plan.errors.read = ends[0];
    plan.errors.write = ends[1];
    return true;
}

// After the fork, in the parent: true when the program was started (nothing came back).
bool ExecSucceeded(ExecPlan& plan) {
    plan.errors.CloseWrite();
    int execError = 0;
    ssize_t count;
    while ((count = read(plan.errors.read, &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    return count == 0;
}
}  // namespace

bool LaunchProcess(const std::vector<std::string>& argv) {
    // The program is started by a short-lived child, so it becomes the child of init (or of a
    // subreaper) and nobody here has to wait for it.
    ExecPlan plan;
    if (!PlanExec(argv, plan)) {
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            ExecProgram(plan.file.c_str(), plan.arguments.data(), plan.errors.write, plan.maxFd);
        }
        if (grandchild < 0) {
            int error = errno;
            ssize_t ignored = write(plan.errors.write, &error, sizeof error);
            (void)ignored;
        }
        _exit(0);
    }
    plan.errors.CloseWrite();
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // ECHILD: the program ignores SIGCHLD, so the child was reaped by the system.
    bool childOk = waited < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ExecSucceeded(plan) && childOk;
}

bool LaunchProcess(std::u16string_view commandLine) {
    std::optional<std::vector<std::string>> argv = SplitCommandLine(WideToUtf8(commandLine));
    return argv && LaunchProcess(*argv);
}

namespace {
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}
}  // namespace

std::optional<CWatchedProcess> CWatchedProcess::Start(const std::vector<std::string>& argv) {
    ExecPlan plan;
    if (!PlanExec(argv, plan)) {
        return std::nullopt;
    }
    pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ExecProgram(plan.file.c_str(), plan.arguments.data(), plan.errors.write, plan.maxFd);
    }
    if (!ExecSucceeded(plan)) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::nullopt;
    }
    return CWatchedProcess(child, OpenPidFd(child));
}

CWatchedProcess::~CWatchedProcess() {
    Drop();
}

void CWatchedProcess::Drop() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    // A program that has ended leaves no zombie behind; one that runs on is left alone.
    if (m_pid > 0 && !m_exitCode) {
        waitpid(m_pid, nullptr, WNOHANG);
    }
    m_pid = -1;
    m_fd = -1;
}

CWatchedProcess::CWatchedProcess(CWatchedProcess&& other) noexcept
    : m_pid(other.m_pid), m_fd(other.m_fd), m_exitCode(other.m_exitCode) {
    other.m_pid = -1;
    other.m_fd = -1;
}

CWatchedProcess& CWatchedProcess::operator=(CWatchedProcess&& other) noexcept {
    if (this != &other) {
        Drop();
        m_pid = other.m_pid;
        m_fd = other.m_fd;
        m_exitCode = other.m_exitCode;
        other.m_pid = -1;
        other.m_fd = -1;
    }
    return *this;
}

std::optional<int> CWatchedProcess::ExitCode() {
    if (m_exitCode || m_pid <= 0) {
        return m_exitCode;
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (waited == 0) {
        return std::nullopt;
    }
    if (waited < 0) {
        m_exitCode = 0;  // reaped by the system: nothing is known of it
    } else if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_exitCode = 128 + WTERMSIG(status);
    } else {
        return std::nullopt;
    }
    return m_exitCode;
}

}  // namespace zorvik
