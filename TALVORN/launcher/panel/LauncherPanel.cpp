#include "TALVORN/launcher/panel/LauncherPanel.h"

#include "TALVORN/launcher/panel/LauncherKeyHold.h"
#include "TALVORN/launcher/panel/LauncherView.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "platform/windows/WindowSystem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

namespace talvorn {

LauncherPanel::LauncherPanel(QWidget* content, platform::WindowSystem* windows)
    : KitKeyPanel(content, windows),
      m_windows(windows) {
    // Opaque: a desktop without a compositor would show a transparent window's corners black.
    setWindowTitle(QStringLiteral("Launcher"));
}

LauncherPanel* LauncherPanel::make(LauncherController& launcher, platform::HotKeys* keys,
                                   platform::WindowSystem* windows) {
    auto* view = new LauncherView(launcher);
    auto* made = new LauncherPanel(view, windows);
    made->m_view = view;
    if (keys) {
        made->m_keyHold = new LauncherKeyHold(*keys, *view->searchField());
        made->m_keyHold->setParent(made);
    }
    QObject::connect(&launcher, &QObject::destroyed, made, &QObject::deleteLater);
    QObject::connect(made, &LauncherPanel::deactivated, &launcher, [made, &launcher] { made->keyboardLost(launcher); });
    QObject::connect(view, &LauncherView::heightChanged, made, [made](int height) {
        made->setFixedSize(LauncherView::width, height);
    });
    made->setFixedSize(LauncherView::width, view->height());
    return made;
}

QPoint LauncherPanel::placement(QRect area, int width) {
    if (!area.isValid())
        area = QRect(0, 0, 1440, 900);
    return {area.center().x() + 1 - width / 2, area.top() + area.height() / 5};
}

void LauncherPanel::keyboardLost(LauncherController& launcher) {
    if (!m_opened.isValid() || m_opened.elapsed() >= settleTime.count()) {
        launcher.hide();
        return;
    }
    raise();
    activateWindow();
    // Asked as a pager asks, which a window manager that stops focus stealing still grants: Qt asks
    // with the time of the last event it saw itself, older than the user's press of the hot key.
    if (m_windows && testAttribute(Qt::WA_WState_Created))
        static_cast<void>(m_windows->activate(quint32(winId())));
    if (m_settling)
        return;
    m_settling = &launcher;
    QTimer::singleShot(settleTime, this, [this] {
        const QPointer<LauncherController> launcher = std::exchange(m_settling, nullptr);
        // The server's answer decides, as at any loss; Qt's only where there is no server to ask.
        if (launcher && isVisible() && (m_windows ? kitLostKeyboard(*this, m_windows) : !isActiveWindow()))
            launcher->hide();
    });
}

void LauncherPanel::open() {
    m_opened.start();
    if (m_keyHold)
        m_keyHold->begin();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(placement(screen ? screen->availableGeometry() : QRect(), LauncherView::width));
    show();
    raise();
    activateWindow();
}

void LauncherPanel::close() {
    m_opened.invalidate();
    m_settling = nullptr;
    if (m_keyHold)
        m_keyHold->end();
    hide();
}

} // namespace talvorn
