#pragma once

#include <QString>
#include <QStringList>

namespace talvorn {

// The names that no name-matched or identifier-named location may ever have, whatever folder it lies
// in: the desktop's own shared folders and files, which many applications use at once. The list is
// the data of UninstallReservedNames.cpp and nothing else; review it there.
class UninstallReservedNames final {
public:
    // Case-insensitive; an entry ending in "*" matches every name that begins with the rest.
    static bool isReserved(const QString& name, const QStringList& userFolderNames = {});
    static const QStringList& names();
};

} // namespace talvorn
