#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class CameraPreviewing;

// The open island's mirror: the camera's live picture flipped left to right, for a quick look before a
// call, or a card offering the next step while the Camera module is off or camera access is missing.
// It asks for a preview under its own identity only while it is on screen and stops only the one it
// started, so a Camera page that took the camera over keeps it. Everything shown is the camera's.
// Main thread.
class IslandMirrorTab final : public QWidget {
public:
    static constexpr int previewHeight = 210;
    enum class Content { turnOn, denied, allow, preview };

    // `turnOn` switches the Camera module on.
    IslandMirrorTab(CameraPreviewing& camera, std::function<void()> turnOn, QWidget* parent = nullptr);
    ~IslandMirrorTab() override;

    const QUuid& viewID() const { return m_viewID; }
    Content content() const { return m_content; }
    // The shown card or preview, for tests.
    QWidget* shown() const { return m_shown; }
    // What the preview draws when there is no picture: "Starting the camera…" or "Camera is off".
    QString previewCaption() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Content contentNow() const;
    void rebuild();
    void cameraChanged();
    void startIfPossible();
    void selectFirstIfNone();

    QPointer<CameraPreviewing> m_camera;
    std::function<void()> m_turnOn;
    QUuid m_viewID = QUuid::createUuid();
    QVBoxLayout* m_column;
    QWidget* m_shown = nullptr;
    Content m_content = Content::turnOn;
    bool m_visible = false;
    bool m_couldStart = false;
    QStringList m_deviceIDs;
};

} // namespace talvorn
