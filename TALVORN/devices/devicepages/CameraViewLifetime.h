#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class QWidget;

namespace talvorn {

class CameraController;

// The invisible guard a camera view carries: it stops the preview that this view started as soon as
// the view leaves its window, the window is about to close, or it is minimised. It never starts the
// camera, and a window that comes back shows its view with the camera stopped. Covering the window
// does not count. Main thread.
class CameraViewLifetime final : public QObject {
public:
    // Watches `host` (and whichever window holds it) for as long as `host` lives.
    CameraViewLifetime(CameraController& controller, const QUuid& owner, QWidget* host);
    ~CameraViewLifetime() override;

    const QUuid& owner() const { return m_owner; }
    // The window observed now; none while the host stands in no window.
    QWidget* observedWindow() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void close();

    QPointer<CameraController> m_controller;
    QUuid m_owner;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_window;
};

} // namespace talvorn
