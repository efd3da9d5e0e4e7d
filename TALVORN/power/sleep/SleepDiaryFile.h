#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

namespace talvorn {

// Writes an export of the sleep diary to the file the user chose: the file is replaced whole or left
// as it was. Fails with the system's description of what went wrong.
class SleepDiaryFile final {
public:
    static std::expected<void, QString> write(const QString& path, const QByteArray& bytes);
};

} // namespace talvorn
