/*
 * Runs a program in a child process with limits on memory, processor time, running time and
 * output, and gathers what it writes to standard output. RunLimitedChild builds the arguments,
 * forks and reads a pipe until it ends or a limit is reached, then collects the child's status.
 * ExecInChild is the child's side and never returns.
 */
#include "LimitedChild.h"

#include <QFileInfo>

#include <QDeadlineTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Between fork and exec only async-signal-safe calls: the parent may have
// threads that held locks when it forked.
[[noreturn]] void ExecInChild(const std::vector<char*>& argv, int out_fd,
                              const ChildLimits& limits) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    ::dup2(out_fd, STDOUT_FILENO);
#if !defined(__SANITIZE_ADDRESS__) && !defined(UEBERWEIS_ADDRESS_SANITIZER)
    // (AddressSanitizer reserves far more address space than any limit.)
    const rlimit memory{rlim_t(limits.memory_bytes), rlim_t(limits.memory_bytes)};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{rlim_t(limits.cpu_seconds), rlim_t(limits.cpu_seconds)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // A crash of the child leaves no core file.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

ChildOutcome RunLimitedChild(const QString& program, const QStringList& arguments,
                             const ChildLimits& limits) {
    ChildOutcome outcome;
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        words.push_back(QFile::encodeName(argument));
    }
    // These pointers lead into words, which must stay unchanged until the exec. The list is built
    // before the fork because allocating memory is not allowed after it.
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int pipe_fds[2];
    // Both ends close at exec; only the copy that dup2 puts on standard output stays open in the
    // program.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return outcome;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ExecInChild(argv, pipe_fds[1], limits);
    }
    ::close(pipe_fds[1]);
    if (child < 0) {
        ::close(pipe_fds[0]);
        return outcome;
    }
    // Says only that the fork worked: a program that cannot be executed shows up as exit code 127.
    outcome.started = true;

    const QDeadlineTimer deadline(limits.wall_ms);
    char buffer[65536];
    for (;;) {
        // Worked out anew each round, so neither signals nor a trickle of output extend the time.
        // A negative wall_ms gives -1, and poll then waits without limit.
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            outcome.timed_out = true;
            break;
        }
        pollfd wait{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            outcome.timed_out = true;
            break;
        }
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The end comes only when no write end is open, which is why the parent closed its own
        // after the fork.
        if (n <= 0) {
            break;
        }
        // The piece that would pass the limit is dropped whole: with a limit of 100000 and 65536
        // held, another 40000 end the reading at 65536.
        if (outcome.output.size() + n > limits.most_output) {
            outcome.too_much = true;
            break;
        }
        outcome.output.append(buffer, n);
    }
    ::close(pipe_fds[0]);
    if (outcome.timed_out || outcome.too_much) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // After the kill above this is normally SIGKILL; timed_out and too_much tell the reason.
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

QString HelperProgramPath(const QString& name) {
    // Follows the link to the running program and drops its file name, so the current directory
    // plays no part.
    const QString program_dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return program_dir + QStringLiteral("/" UEBERWEIS_MODULES_FROM_PROGRAM "/") + name;
}
