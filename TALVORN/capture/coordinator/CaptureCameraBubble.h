#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace talvorn {

namespace platform {
class CameraSystem;
class CameraSession;
struct CameraHardware;
class WindowSystem;
} // namespace platform

// The round, movable picture of a camera that a screen or area recording carries along, so the
// camera's picture is part of the recording. The camera's calls block, so discovery, opening and
// releasing run on a serial thread of the bubble's own; the panel and its picture live on the main
// thread. Without a camera facility nothing is ever shown.
class CaptureCameraBubble final : public QObject {
    Q_OBJECT

public:
    struct Choice {
        QString id;
        QString name;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    struct Cameras {
        QList<Choice> choices;
        // The computer's own camera, which the bubble uses when none is chosen; none without one.
        std::optional<QString> defaultID;
    };

    static constexpr int screenDiameter = 190;
    static constexpr int screenInset = 28;
    static constexpr int areaInset = 16;
    static inline const QString accessibleText = QStringLiteral("Camera bubble. Drag to move it.");
    static inline const QString windowTitle = QStringLiteral("TALVORN Camera Bubble");

    // `cameras` and `windows` must outlive the bubble; either may be null.
    CaptureCameraBubble(platform::CameraSystem* cameras, platform::WindowSystem* windows, QObject* parent = nullptr);
    ~CaptureCameraBubble() override;

    // The cameras the bubble can show, desk views dropped, the computer's own cameras first, each group
    // in the system's order.
    static Cameras choices(const std::vector<platform::CameraHardware>& hardware);
    // Reads the cameras off the main thread; `done` runs on the main thread unless the bubble went first.
    void loadCameras(std::function<void(Cameras)> done);

    // The bubble's frame in Qt's coordinates (y down): 190 across, 28 in from the bottom-left corner of
    // `visibleFrame` (0, 0, 1440, 900 when none); for an area, 0.3 of its shorter side within 80 to 190,
    // 16 in from the area's bottom-left corner.
    static QRect frameFor(const std::optional<QRect>& visibleFrame, const std::optional<QRect>& area);

    // Shows the camera `id` (else the default camera, else the first one) on `screen` (the primary one
    // when null), inside `area` when given; `done(true)` once it is on the screen, `done(false)` when no
    // camera can be used, leaving a shown bubble as it was. A second show replaces the first.
    void show(const std::optional<QString>& id, QScreen* screen, const std::optional<QRect>& area,
              std::function<void(bool shown)> done);
    // Releases the camera and takes the panel down; nothing when nothing is shown.
    void hide();

    // The panel while shown, for the recording to keep it in its picture; null otherwise.
    QWidget* panel() const { return m_panel; }

private:
    struct Feed;
    platform::CameraSystem* m_cameras;
    platform::WindowSystem* m_windows;
    // The bubble's serial thread, on which the camera's blocking calls run.
    QThreadPool m_queue;
    QPointer<QWidget> m_panel;
    std::shared_ptr<platform::CameraSession> m_session;
    // A show whose camera opened after a later show or a hide is dropped.
    quint64 m_generation = 0;
};

} // namespace talvorn
