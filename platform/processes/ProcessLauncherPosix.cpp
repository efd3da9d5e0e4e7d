#include "platform/processes/ProcessLauncherPosix.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace talvorn::platform {

namespace {

PlatformError failure(const QString& program, const QString& reason) {
    return PlatformError{QStringLiteral("TALVORN could not start %1: %2.").arg(program, reason)};
}

// Owns the spawn attributes and file actions, released whatever happens.
class SpawnSetup {
public:
    SpawnSetup() {
        m_attributesReady = ::posix_spawnattr_init(&m_attributes) == 0;
        m_actionsReady = ::posix_spawn_file_actions_init(&m_actions) == 0;
    }
    ~SpawnSetup() {
        if (m_attributesReady)
            ::posix_spawnattr_destroy(&m_attributes);
        if (m_actionsReady)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Answers 0 or the errno of the first step that failed.
    int prepare(const QByteArray& workingDirectory) {
        if (!m_attributesReady || !m_actionsReady)
            return ENOMEM;
        sigset_t empty;
        sigset_t all;
        sigemptyset(&empty);
        sigfillset(&all);
        // The child must not inherit a signal mask or ignored signals from whichever of our threads
        // spawns it (a thread that takes SIGTERM through signalfd blocks it, for instance).
        const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (int error = ::posix_spawnattr_setflags(&m_attributes, flags))
            return error;
        if (int error = ::posix_spawnattr_setsigmask(&m_attributes, &empty))
            return error;
        if (int error = ::posix_spawnattr_setsigdefault(&m_attributes, &all))
            return error;
        if (int error =
                ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
            return error;
        if (int error =
                ::posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0))
            return error;
        if (int error =
                ::posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0))
            return error;
        if (!workingDirectory.isEmpty())
            if (int error = ::posix_spawn_file_actions_addchdir_np(&m_actions, workingDirectory.constData()))
                return error;
        return ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
    }

    const posix_spawnattr_t* attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    bool m_attributesReady = false;
    bool m_actionsReady = false;
};

} // namespace

std::expected<qint64, PlatformError> ProcessLauncherPosix::spawnDetached(const QString& program,
                                                                         const QStringList& arguments,
                                                                         const QString& workingDirectory) {
    if (program.isEmpty())
        return std::unexpected(
            PlatformError{QStringLiteral("TALVORN could not start a program because none was named.")});
    if (!QDir::isAbsolutePath(program))
        return std::unexpected(
            failure(program, QStringLiteral("the program must be given by its full path")));

    if (!workingDirectory.isEmpty() && !QDir::isAbsolutePath(workingDirectory))
        return std::unexpected(
            failure(program, QStringLiteral("the folder to start in must be given by its full path")));

    SpawnSetup setup;
    if (int error = setup.prepare(QFile::encodeName(workingDirectory)))
        return std::unexpected(failure(program, qt_error_string(error)));

    std::vector<QByteArray> storage;
    storage.reserve(size_t(arguments.size()) + 1);
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    for (const QByteArray& element : storage) {
        if (element.contains('\0'))
            return std::unexpected(failure(program, QStringLiteral("an argument contains a NUL character")));
    }
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray& element : storage)
        argv.push_back(element.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed exec of the child through the return value, so a missing or
    // non-executable program is an error here rather than a child that exits at once.
    if (int error =
            ::posix_spawn(&pid, argv.front(), setup.actions(), setup.attributes(), argv.data(), environ))
        return std::unexpected(failure(program, qt_error_string(error)));

    // The child is detached from our session but still our child: reap it when it ends.
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread to spare the child still runs; it only stays a zombie until we exit.
    }
    return qint64(pid);
}

} // namespace talvorn::platform
