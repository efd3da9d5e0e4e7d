#pragma once

#include <QObject>

namespace talvorn {

// Whether the desktop shows TALVORN's tray item: the one answer every page that says where the tray's
// controls are reads (the tour, Home). The status item publishes it once it has looked for a tray,
// and again whenever a tray appears or goes; until then, and once the status item is gone, the tray
// is taken to be there, as it is on most desktops. One per process. Main thread only.
class TrayPresence final : public QObject {
    Q_OBJECT

public:
    static TrayPresence& instance();

    bool shown() const { return m_shown; }
    void setShown(bool shown);

signals:
    void shownChanged(bool shown);

private:
    TrayPresence() = default;

    bool m_shown = true;
};

} // namespace talvorn
