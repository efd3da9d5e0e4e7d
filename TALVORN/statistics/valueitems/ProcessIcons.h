#pragma once

#include "TALVORN/vocabulary/ProcessMetric.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <optional>

namespace talvorn {

namespace platform {
class ApplicationIdentity;
}

// The application icon of a listed process: the process is matched to its installed application
// through the platform's application identity (its Flatpak or Snap id, the unit the desktop launched it
// in, its executable against the entries' Exec), off the main thread, and the icon the entry names is
// looked up in the icon theme. Both answers are kept for the run, misses included, so a process is
// asked about once and an application's icon is loaded once. Main thread.
class ProcessIcons final : public QObject {
    Q_OBJECT

public:
    explicit ProcessIcons(const platform::ApplicationIdentity& identity, QObject* parent = nullptr);
    ~ProcessIcons() override;

    // The process's application icon when it is known; none while it is being looked up (iconsChanged
    // follows) and for a process no installed application with an icon claims.
    std::optional<QIcon> icon(const ProcessIdentity& process);
    // The installed application the process belongs to: its desktop-file id and the name its entry
    // shows. Looked up, and answered, as icon() is.
    struct Application {
        QString id;
        QString name;
    };
    std::optional<Application> application(const ProcessIdentity& process);

    // An entry's Icon value as an icon: an absolute path is read as an image, a name is looked up in the
    // icon theme, then in the data folders' "pixmaps". A null icon when none is found.
    static QIcon iconNamed(const QString& name);

Q_SIGNALS:
    // A lookup asked for by icon() has ended, with or without an icon.
    void iconsChanged();

private:
    void found(const ProcessIdentity& process, const std::optional<QString>& desktopId,
               const std::optional<QString>& iconName, const std::optional<QString>& name);
    // The process's desktop id when its lookup has ended (itself none for no application); null while
    // it goes on, after starting it when it was never asked for.
    const std::optional<QString>* lookedUp(const ProcessIdentity& process);

    const platform::ApplicationIdentity& m_identity;
    // One lookup at a time: each reads a few /proc files and the entry catalogue.
    QThreadPool m_lookups;
    QSet<ProcessIdentity> m_asked;
    // The desktop id each looked-up process has; none for a process no application claims.
    QHash<ProcessIdentity, std::optional<QString>> m_applications;
    QHash<QString, QIcon> m_icons;
    QHash<QString, QString> m_names;
};

} // namespace talvorn
