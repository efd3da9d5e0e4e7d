#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvorn {

// A named place on the disk that the storage overview measures and, when clearable, may empty into
// the Trash.
struct StorageSpot {
    enum class Group { apps, media, developer, caches, models, personal };

    QString id;
    QString title;
    QString detail;
    Group group = Group::apps;
    QStringList paths;
    bool clearable = false;
    // Names of direct entries a cleanup never takes (this program's own cache, the model stores that
    // another spot measures).
    QStringList keptNames;

    friend bool operator==(const StorageSpot&, const StorageSpot&) = default;

    // Where the catalogue looks: the home folder, the desktop's user folders (XDG names: DESKTOP,
    // DOCUMENTS, DOWNLOAD, PICTURES, MUSIC, VIDEOS) and the environment (XDG_CACHE_HOME,
    // XDG_DATA_HOME, HF_HOME, HF_HUB_CACHE, OLLAMA_MODELS).
    struct Places {
        QString home;
        QHash<QString, QString> userFolders;
        QHash<QString, QString> environment;
        // This program's cache folder under the cache home, never cleared by it.
        QString ownCacheName = QStringLiteral("TALVORN");

        static Places current();
    };

    // The fourteen spots, always in the same order and with the same ids; a user folder that is the
    // home folder itself, or that holds another spot, measures nothing.
    static QList<StorageSpot> catalog(const Places& places);
    static QList<Group> allGroups();
    static QString groupName(Group group);
    static std::optional<Group> groupNamed(const QString& name);
};

} // namespace talvorn
