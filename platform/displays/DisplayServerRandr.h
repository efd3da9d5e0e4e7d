#pragma once

#include "platform/displays/DisplayServer.h"

namespace talvorn::platform {

// The displays of an X server through RandR 1.5. Every call connects on its own (the reader runs off
// the main thread and must never share Qt's connection), so the object holds only the display name.
class DisplayServerRandr final : public DisplayServer {
public:
    // An empty name means $DISPLAY.
    explicit DisplayServerRandr(QString displayName = {});

    std::expected<DisplayTopology, DisplayServerError> readTopology() const override;
    std::expected<void, DisplayServerError> setMode(quint32 output, quint32 mode) override;
    std::expected<void, DisplayServerError> addVirtualMonitor(const QString& name, QSize pixels,
                                                              QSize millimetres) override;
    std::expected<void, DisplayServerError> removeVirtualMonitor(const QString& name) override;
    QStringList virtualMonitors() const override;

private:
    QString m_displayName;
};

} // namespace talvorn::platform
