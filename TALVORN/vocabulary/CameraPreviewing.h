#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class QImage;
class QWidget;

namespace talvorn {

// The Camera module's live preview as a tool other than the Camera module shows it: the switch and
// camera access, the cameras and the chosen one, the preview started and stopped for a view on screen,
// and the live picture. The camera's controller implements it and the shell hands it to the tools that
// show the camera, so they need nothing else of it. A view asks under its own identity and stops only
// the preview it started. Main thread: every call and every signal.
class CameraPreviewing : public QObject {
    Q_OBJECT

public:
    // Camera access as a view tells it apart: not yet decided (never read, or not asked), granted, or
    // refused (denied, or not the user's to give).
    enum class Access { undecided, granted, refused };

    using QObject::QObject;

    // The Camera module is switched on.
    virtual bool isEnabled() const = 0;
    virtual Access previewAccess() const = 0;
    // A preview is on its way to its first picture.
    virtual bool isStartingPreview() const = 0;
    // No preview runs, starts or stops now.
    virtual bool isPreviewStopped() const = 0;
    // The cameras as last read, by id.
    virtual QStringList cameraIDs() const = 0;
    virtual const std::optional<QString>& selectedID() const = 0;
    virtual void setSelectedID(std::optional<QString> id) = 0;
    // Reads (or, with `requestingAccess`, asks for) camera access and lists the cameras; false when
    // refused (module off, quitting, a preview or a check running).
    virtual bool refresh(bool requestingAccess) = 0;
    virtual bool canStartPreview() const = 0;
    virtual bool startPreview(const QUuid& owner) = 0;
    // The preview views on screen now: a preview starts only for one of them.
    virtual void addView(const QUuid& view) = 0;
    virtual void removeView(const QUuid& view) = 0;
    // Stops the preview when `owner` started it.
    virtual void viewClosed(const QUuid& owner) = 0;
    // The live picture; null when there is none.
    virtual const QImage* livePicture() const = 0;
    // Stops the preview `owner` started as soon as `host` leaves its window, the window is about to
    // close or is minimised, for as long as `host` lives.
    virtual void watchView(const QUuid& owner, QWidget* host) = 0;

signals:
    // Any published state but the live picture changed.
    void stateChanged();
    // A new live picture, or none.
    void frameChanged();
};

} // namespace talvorn
