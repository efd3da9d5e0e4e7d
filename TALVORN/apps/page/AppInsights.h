#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"
#include "TALVORN/apps/page/AppFacts.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <functional>

namespace talvorn {

// The size and last use of every installed application, read in one batch off the main thread
// whenever the Apps page hands over a different set of applications, and published at once. Nothing
// is stored. Main thread only.
class AppInsights final : public QObject {
    Q_OBJECT

public:
    // Where the facts come from; tests point these at fixtures.
    struct Sources {
        // dpkg's package database, for a package's Installed-Size.
        QString dpkgStatus = QStringLiteral("/var/lib/dpkg/status");
        // Folders holding Flatpak deployments ("<root>/app/<id>/current/active").
        QStringList flatpakRoots;
        // GNOME Shell's record of when applications were last seen in use; absent elsewhere.
        QString shellApplicationState;
        // The home application folders whose payload folders are measured.
        QStringList applicationFolders;
    };

    static constexpr qint64 walkEntryLimit = 200'000;

    explicit AppInsights(Sources sources, QObject* parent = nullptr);
    ~AppInsights() override;

    static Sources defaultSources();

    const QHash<QString, AppFacts>& facts() const { return m_facts; }
    bool loading() const { return m_loading; }
    // Whether any source of last-use dates exists on this computer.
    bool knowsLastUse() const { return m_knowsLastUse; }
    // The facts of one application; all unknown when it has no entry.
    AppFacts factsFor(const InstalledApplication& app) const { return m_facts.value(app.id()); }

    // Reads the facts of these applications unless the same set was read last or a batch runs.
    void load(const QList<InstalledApplication>& apps);

    // The reader of one batch: for each application's path its facts. Blocks; runs on any thread.
    static QHash<QString, AppFacts> readFacts(const QList<InstalledApplication>& apps, const Sources& sources);

signals:
    void changed();

private:
    Sources m_sources;
    QHash<QString, AppFacts> m_facts;
    QSet<QString> m_loadedFor;
    bool m_loading = false;
    bool m_knowsLastUse = false;
    QThreadPool m_worker;
};

} // namespace talvorn
