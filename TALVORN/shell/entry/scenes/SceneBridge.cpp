#include "TALVORN/shell/entry/scenes/SceneBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <QWindow>

namespace talvorn {

QWidget* SceneBridge::firstVisibleMainWindow() {
    // QApplication::topLevelWidgets() comes from a hash set and has no stable order; the list of
    // native windows keeps the order in which they were created, which is the window list we follow.
    QHash<QWindow*, QWidget*> widgetOfWindow;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (QWindow* handle = widget->windowHandle())
            widgetOfWindow.insert(handle, widget);
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        QWidget* widget = widgetOfWindow.value(window);
        if (!widget || !widget->objectName().startsWith(QLatin1String("main")))
            continue;
        // A minimised window is still the user's window: it is restored, never doubled by a new one.
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

void SceneBridge::showMainWindow() const {
    if (QWidget* window = firstVisibleMainWindow()) {
        if (window->isMinimized())
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    if (m_openWindowAction)
        m_openWindowAction(QStringLiteral("main"));
}

void SceneBridge::requestQuit() const {
    if (m_quitAction)
        m_quitAction();
    else
        QCoreApplication::quit();
}

} // namespace talvorn
