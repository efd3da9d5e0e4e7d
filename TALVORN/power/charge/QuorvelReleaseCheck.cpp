/*
 * Looks for the ownership records before and after asking the service manager, so a record that
 * appears while the answer is awaited still turns the result to false.
 */
#include "TALVORN/power/charge/QuorvelReleaseCheck.h"

#include "TALVORN/power/charge/ServiceRegistration.h"

#include <cerrno>
#include <sys/stat.h>

namespace talvorn {

QuorvelReleaseCheck::QuorvelReleaseCheck(QString stateFolder) : m_folder(std::move(stateFolder)) {}

bool QuorvelReleaseCheck::recordsGone() const {
    for (const QString& name : recordNames) {
        struct stat info {};
        const QByteArray path = (m_folder + QLatin1Char('/') + name).toLocal8Bit();
        // `lstat` finds even a dangling link, and an error such as EACCES counts as a record still
        // there.
        if (::lstat(path.constData(), &info) == 0 || errno != ENOENT)
            return false;
    }
    return true;
}

// With a record left, `done` runs before this returns.
void QuorvelReleaseCheck::run(ServiceRegistration& registration, std::function<void(bool)> done) const {
    if (!recordsGone()) {
        done(false);
        return;
    }
    registration.checkGone([folder = m_folder, done = std::move(done)](bool gone) {
        done(gone && QuorvelReleaseCheck(folder).recordsGone());
    });
}

} // namespace talvorn
