/*
 * Makes a store's writes fail by changing real state: a resource limit, a file mode, a folder or a
 * thread's capabilities. The constructor records the modes it finds before it applies the fault,
 * and lift(), which the destructor also calls, undoes it. Capabilities belong to one thread, so
 * lift() has to run on the constructing thread to give that thread its overrides back, and another
 * thread that writes calls holdOnThisThread().
 */
#include "tests/support/StoreFaults.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace talvorn::testing {

namespace {

// Capabilities 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and lies wholly in data[0]; data[1] goes
// back as it was read.
constexpr unsigned overrideCapabilities =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Sets or clears the file-mode overrides in this thread's effective capabilities; answers whether
// any was set before. Without them root meets file modes as any user does.
bool setFileModeOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const bool had = (data[0].effective & overrideCapabilities) != 0;
    // Only the effective set changes. The permitted set stays, so a later call can raise the
    // overrides again, and a user who never had them gains nothing.
    if (on)
        data[0].effective |= data[0].permitted & overrideCapabilities;
    else
        data[0].effective &= ~overrideCapabilities;
    ::syscall(SYS_capset, &header, data);
    return had;
}

void chmodPath(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace

std::string storeFaultName(StoreFault fault) {
    switch (fault) {
    case StoreFault::fullDisk: return "fullDisk";
    case StoreFault::readOnlyFile: return "readOnlyFile";
    case StoreFault::folderInPlace: return "folderInPlace";
    case StoreFault::readOnlyFolder: return "readOnlyFolder";
    }
    return "unknown";
}

StoreFaultScope::StoreFaultScope(StoreFault fault, QString folder, QString file)
    : m_fault(fault)
    , m_folder(std::move(folder))
    , m_file(std::move(file)) {
    QDir().mkpath(m_folder);
    struct stat status;
    // Keeps the permission bits and drops the file type: 040755 becomes 0755.
    if (::stat(QFile::encodeName(m_folder).constData(), &status) == 0)
        m_folderMode = status.st_mode & 07777;
    if (::stat(QFile::encodeName(m_file).constData(), &status) == 0)
        m_fileMode = status.st_mode & 07777;
    switch (m_fault) {
    case StoreFault::fullDisk: {
        // SIGXFSZ would end the process by default; ignored, it lets the write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit drops, so lift() can raise it again up to the hard one without
        // privilege.
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        break;
    }
    case StoreFault::readOnlyFile:
        if (!QFile::exists(m_file)) {
            QFile created(m_file);
            (void)created.open(QIODevice::WriteOnly);
        }
        chmodPath(m_file, 0444);
        // Comes after the chmod, which itself needs CAP_FOWNER when another user owns the file.
        m_droppedOverride = setFileModeOverride(false);
        break;
    case StoreFault::folderInPlace:
        QFile::remove(m_file);
        QDir().mkpath(m_file);
        break;
    case StoreFault::readOnlyFolder:
        chmodPath(m_folder, 0555);
        m_droppedOverride = setFileModeOverride(false);
        break;
    }
}

void StoreFaultScope::holdOnThisThread() const {
    const bool readOnly = m_fault == StoreFault::readOnlyFile || m_fault == StoreFault::readOnlyFolder;
    setFileModeOverride(!readOnly || m_lifted);
}

StoreFaultScope::~StoreFaultScope() {
    lift();
}

void StoreFaultScope::lift() {
    // Only the first call gets past this, so the destructor does nothing after an explicit lift().
    if (m_lifted.exchange(true))
        return;
    if (m_droppedOverride)
        setFileModeOverride(true);
    switch (m_fault) {
    case StoreFault::fullDisk: {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        break;
    }
    case StoreFault::readOnlyFile: chmodPath(m_file, m_fileMode); break;
    case StoreFault::folderInPlace: QDir(m_file).removeRecursively(); break;
    case StoreFault::readOnlyFolder: chmodPath(m_folder, m_folderMode); break;
    }
}

} // namespace talvorn::testing
