#pragma once

#include "platform/defaults/Defaults.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>
#include <memory>

namespace talvorn {

// Remembers a tool window's frame under its name whenever the window is hidden or closed, so the next
// launch opens it where the user left it. Owned by the window.
class WindowFrameKeeper final : public QObject {
public:
    WindowFrameKeeper(QWidget& window, QString frameName, std::shared_ptr<platform::Defaults> defaults)
        : QObject(&window)
        , m_window(window)
        , m_frameName(std::move(frameName))
        , m_defaults(std::move(defaults)) {
        window.installEventFilter(this);
    }
    // Whether a saved frame was put back.
    bool restore() {
        const auto saved = m_defaults->data(m_frameName);
        return saved && m_window.restoreGeometry(*saved);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            (void)m_defaults->setValue(m_frameName, m_window.saveGeometry());
        return false;
    }

private:
    QWidget& m_window;
    QString m_frameName;
    std::shared_ptr<platform::Defaults> m_defaults;
};

} // namespace talvorn
