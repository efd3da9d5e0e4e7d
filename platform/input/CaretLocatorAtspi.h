#pragma once

#include "platform/accessibility/AccessibilityBus.h"
#include "platform/input/CaretLocator.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace talvorn::platform {

// The caret through AT-SPI, the desktop's accessibility bus: follows which accessible object gains
// the focus, and asks that object's text interface for the extents of the character at its caret.
// Where the bus is absent, or the application exposes no text (terminals, most X11 programs), it
// gives nothing and callers place their panels at the pointer. Main thread; the bus is found and
// joined on another, so a slow session bus or accessibility bus never holds the main thread up.
class CaretLocatorAtspi final : public QObject, public CaretLocator {
    Q_OBJECT

public:
    // `sessionBusAddress`: where to look for the accessibility bus; empty for the session bus.
    explicit CaretLocatorAtspi(QString sessionBusAddress = {}, AccessibilityBusJoin when = AccessibilityBusJoin::now);
    ~CaretLocatorAtspi() override;

    // Looks for the accessibility bus and joins it, on another thread; once.
    void join();

    std::optional<QRect> focusedCaretBounds() override;
    // Whether the accessibility bus was found and joined; `listening` says when that happens.
    bool isListening() const;

signals:
    void listening();

private slots:
    void focusChangedMessage(const QDBusMessage& message);

private:
    void listen(QDBusConnection bus);

    struct Bus;
    std::unique_ptr<Bus> m_bus;
    QFuture<std::optional<QDBusConnection>> m_joining;
    QFutureWatcher<std::optional<QDBusConnection>> m_joined;
    QString m_sessionBusAddress;
    bool m_joinBegun = false;
    QString m_service;
    QString m_path;
};

} // namespace talvorn::platform
