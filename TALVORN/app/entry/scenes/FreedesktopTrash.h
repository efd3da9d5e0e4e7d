#pragma once

#include <QDateTime>
#include <QString>
#include <expected>
#include <functional>

namespace talvorn {

struct TrashError {
    QString message;
};

// The user's home Trash as freedesktop.org lays out the Trash ("files" and "info"
// under $XDG_DATA_HOME/Trash), so that desktop file managers can show and restore what went there.
// Only items on the home Trash's own volume can go there; others are refused, never copied.
class FreedesktopTrash final {
public:
    using Clock = std::function<QDateTime()>;

    // `trashFolder`: the home Trash folder, created with its two subfolders on first use.
    explicit FreedesktopTrash(QString trashFolder, Clock now = &QDateTime::currentDateTime);

    // The home Trash that belongs to a data home ($XDG_DATA_HOME, ~/.local/share).
    static QString homeTrashFolder(const QString& dataHome);

    // Moves the file or folder at `path` into the Trash, with its .trashinfo record written first so
    // that no name is ever taken twice. Answers where the item now lies.
    std::expected<QString, TrashError> moveToTrash(const QString& path) const;

private:
    QString m_folder;
    Clock m_now;
};

} // namespace talvorn
