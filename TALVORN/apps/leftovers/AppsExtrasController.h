#pragma once

#include "TALVORN/apps/leftovers/LeftoverFinder.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <optional>

namespace talvorn::platform {
class Trash;
}

namespace talvorn {

// The leftovers of removed applications on the main thread: one search at a time in the background,
// the groups the user chose, and moving them to the Trash after checking each item again right
// before it moves. Publishes every change with changed().
class AppsExtrasController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        platform::Trash& trash;
        LeftoverFinder::Home home = LeftoverFinder::Home::current();
        // The applications folders whose entries' ids count as installed.
        QStringList applicationFolders;
        QString root = QStringLiteral("/");
    };

    explicit AppsExtrasController(Dependencies dependencies, QObject* parent = nullptr);
    ~AppsExtrasController() override;

    // The ids the installed apps controller knows now (its scan); set by the owner.
    std::function<QSet<QString>()> installedIDs;

    const QList<LeftoverGroup>& leftovers() const { return m_groups; }
    bool isScanning() const { return m_scanning; }
    bool hasScanned() const { return m_scanned; }
    const QSet<QString>& selected() const { return m_selected; }
    const std::optional<QString>& message() const { return m_message; }

    void scanLeftovers();
    void setSelected(const QString& bundleID, bool selected);
    // The chosen groups' items, each checked again, to the Trash; what could not move stays listed.
    void trashSelected();

signals:
    void changed();

private:
    Dependencies m_deps;
    QList<LeftoverGroup> m_groups;
    QSet<QString> m_selected;
    std::optional<QString> m_message;
    bool m_scanning = false;
    bool m_scanned = false;
    QUuid m_generation = QUuid::createUuid();
    QThreadPool m_worker;
};

} // namespace talvorn
