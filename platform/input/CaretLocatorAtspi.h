#pragma once

#include "platform/input/CaretLocator.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <memory>

namespace talvorn::platform {

// The caret through AT-SPI, the desktop's accessibility bus: follows which accessible object gains
// the focus, and asks that object's text interface for the extents of the character at its caret.
// Where the bus is absent, or the application exposes no text (terminals, most X11 programs), it
// gives nothing and callers place their panels at the pointer. Main thread.
class CaretLocatorAtspi final : public QObject, public CaretLocator {
    Q_OBJECT

public:
    CaretLocatorAtspi();
    ~CaretLocatorAtspi() override;

    std::optional<QRect> focusedCaretBounds() override;

private slots:
    void focusChangedMessage(const QDBusMessage& message);

private:
    void connectToBus();

    struct Bus;
    std::unique_ptr<Bus> m_bus;
    QString m_service;
    QString m_path;
};

} // namespace talvorn::platform
