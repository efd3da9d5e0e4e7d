#include "TALVORN/power/sleep/SleepDiaryFile.h"

#include <QSaveFile>

namespace talvorn {

std::expected<void, QString> SleepDiaryFile::write(const QString& path, const QByteArray& bytes) {
    // The diary tells when this computer slept and woke: the export goes where the user chose, readable
    // by the user alone. The rename at commit replaces whatever is at the name, a link included.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace talvorn
