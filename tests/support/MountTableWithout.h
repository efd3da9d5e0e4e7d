#pragma once

// This process's mount table without every mount that holds one path, the root's among them: what a
// process in a chroot reads, where the kernel leaves out the mounts whose mount point lies outside its
// root. Laid out as a /proc root (proc/self/mountinfo) for the readers that take one.

#include "platform/files/MountTable.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace talvorn::testing {

// The folder to hand as the readers' root; nothing when the system's table can't be read or written
// again, so the caller fails rather than testing a table it never made.
inline std::optional<QString> mountTableWithout(const QString& path) {
    QFile system(QStringLiteral("/proc/self/mountinfo"));
    if (!system.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray kept;
    for (const QByteArray& line : system.readAll().split('\n')) {
        const platform::MountTable one = platform::MountTable::parse(line);
        if (one.entries().empty() || one.containing(path))
            continue;
        kept += line + '\n';
    }
    const QString root = temporaryFolder();
    if (!QDir().mkpath(root + QStringLiteral("/proc/self")))
        return std::nullopt;
    QFile copy(root + QStringLiteral("/proc/self/mountinfo"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(kept) != kept.size())
        return std::nullopt;
    return root;
}

} // namespace talvorn::testing
