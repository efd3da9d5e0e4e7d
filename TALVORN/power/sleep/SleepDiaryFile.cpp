#include "TALVORN/power/sleep/SleepDiaryFile.h"

#include <QSaveFile>

namespace talvorn {

std::expected<void, QString> SleepDiaryFile::write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace talvorn
