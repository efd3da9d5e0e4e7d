#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <expected>
#include <optional>

namespace talvorn::platform {

// One mode the display server knows, with the timings its refresh rate comes from.
struct DisplayModeTiming {
    quint32 id = 0;
    int width = 0;
    int height = 0;
    quint64 dotClock = 0;
    int hTotal = 0;
    int vTotal = 0;
    bool interlaced = false;
    bool doubleScan = false;

    // Hertz from the timings; none when a total or the clock is 0 (Xvfb's modes), never a guess.
    std::optional<double> refreshRate() const;

    friend bool operator==(const DisplayModeTiming&, const DisplayModeTiming&) = default;
};

// One connected output (a connector with a display behind it), in root-window pixels.
struct DisplayOutput {
    // The RandR output; stable while the display stays connected.
    quint32 id = 0;
    // Its connector, "DP-1".
    QString connector;
    // The "non-desktop" property: a head-mounted display the desktop must not use.
    bool nonDesktop = false;
    // The CRTC that drives it, 0 when none; the mode it shows there, 0 when it is off.
    quint32 crtc = 0;
    quint32 currentMode = 0;
    QRect crtcFrame;
    // 0, 90, 180 or 270; reflections are not counted.
    int rotation = 0;
    // The E-EDID the display sent, empty when it sent none.
    QByteArray edid;
    // The modes it offers, its preferred ones first.
    QList<quint32> modes;
    int preferredModes = 0;

    friend bool operator==(const DisplayOutput&, const DisplayOutput&) = default;
};

// The display server's picture of the connected displays, as one read saw it.
struct DisplayTopology {
    // Changes when outputs or their modes are configured anew (not when a CRTC only changes its mode).
    quint32 configTimestamp = 0;
    quint32 primaryOutput = 0;
    // Display power management has put the screens to sleep (one state for every output).
    bool asleep = false;
    QList<DisplayOutput> outputs;
    QList<DisplayModeTiming> modes;
    QSize framebuffer;
    QSize maximumFramebuffer;

    const DisplayModeTiming* mode(quint32 id) const {
        for (const DisplayModeTiming& timing : modes) {
            if (timing.id == id)
                return &timing;
        }
        return nullptr;
    }
};

struct DisplayServerError {
    // The X error code, 0 when the server gave none.
    int code = 0;
    QString message;
};

// The displays as the display server reports them, and the one change the features make: a display's
// mode. Any thread: every call opens its own connection, never the one Qt's windows use.
class DisplayServer {
public:
    virtual ~DisplayServer() = default;

    virtual std::expected<DisplayTopology, DisplayServerError> readTopology() const = 0;
    // Shows `mode` on the output's CRTC under a server grab, resizing the framebuffer to fit every
    // active CRTC within the server's range.
    virtual std::expected<void, DisplayServerError> setMode(quint32 output, quint32 mode) = 0;

    // Virtual displays: monitors without an output, which Qt, window managers and capture tools take
    // for screens. They are server state and outlive the process that made them. `name` is Latin-1,
    // as the server keeps monitor names.
    // Makes one of `pixels` to the right of every screen, growing the framebuffer within its maximum.
    virtual std::expected<void, DisplayServerError> addVirtualMonitor(const QString& name, QSize pixels,
                                                                      QSize millimetres) = 0;
    // Removes the monitor and shrinks the framebuffer back to what the remaining screens need.
    virtual std::expected<void, DisplayServerError> removeVirtualMonitor(const QString& name) = 0;
    // The names of the monitors without an output.
    virtual QStringList virtualMonitors() const = 0;
};

} // namespace talvorn::platform
