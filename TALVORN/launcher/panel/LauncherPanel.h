#pragma once

#include <QWidget>

namespace talvorn {

// The launcher's floating panel: a frameless tool window above the others, on every desktop, kept off
// the task bar, that takes the keyboard and closes when it loses it. Main thread.
class LauncherPanel final : public QWidget {
    Q_OBJECT

public:
    explicit LauncherPanel(QWidget* content);

    // Centred on the usable area of the screen under the pointer, its top at a fifth of the area's
    // height; 1440 by 900 at the origin when there is no screen.
    static QPoint placement(QRect area, int width);

signals:
    void deactivated();

protected:
    bool event(QEvent* event) override;
};

} // namespace talvorn
