#pragma once

#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/library/CaptureKinds.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QMenu;

namespace talvorn {

class CaptureCoordinator;

// The floating capture bar: the mode, the targets of that mode, the timer, the capture options and
// the close button, and a key for each target. Everything it shows comes from the coordinator's
// preferences and shortcuts; every choice goes back through the coordinator, whose captures close the
// bar first. Tab and the arrows walk its controls, Return or Space presses one, and the letter keys act
// from any of them; the panel around it closes it on Escape. Main thread.
class CaptureBarView final : public QWidget {
    Q_OBJECT

public:
    // One capture target of the bar, by its fixed identifier.
    struct Target {
        QString id;
        QString title;
        QString symbol;
        QString key;
        QString description;
    };
    // What a key press on the bar asks for.
    enum class KeyAction { none, screenshotMode, videoMode, textMode, area, window, screen, lastArea, scrolling, text };

    // The targets of `mode`, in the order the bar shows them.
    static QList<Target> targets(CaptureMode mode, bool hasLastArea);
    // "Capture: The whole screen (S)"; "Record: …" in Video mode; the description and key for the rest.
    static QString helpText(const Target& target, CaptureMode mode);
    // The key table. Only keys pressed alone (Shift aside, for the letter's case) are the bar's: with
    // Ctrl, Alt or Super held the press passes on, so Ctrl+W or Ctrl+S start no capture. Keys of a mode
    // that is not offered, and targets the mode lacks, pass on too.
    static KeyAction keyAction(const QString& text, Qt::KeyboardModifiers modifiers, CaptureMode mode, bool hasLastArea,
                               const QList<CaptureMode>& offered);
    static QString timerTitle(int timer);

    // `coordinator` must outlive the view. A mode the coordinator cannot start becomes Screenshot.
    CaptureBarView(CaptureCoordinator& coordinator, CaptureMode mode, QWidget* parent = nullptr);

    CaptureMode mode() const { return m_mode; }
    // A segment or the keys 1 to 3; each change is remembered as the last mode.
    void setMode(CaptureMode mode);
    QList<QAbstractButton*> targetButtons() const { return m_targetButtons; }
    QList<QAbstractButton*> modeButtons() const { return m_modeButtons; }
    QAbstractButton* timerButton() const { return m_timer; }
    // Video mode's switches: microphone, desktop sound, camera bubble, clicks; empty in other modes.
    QList<QAbstractButton*> recordingExtras() const { return m_extras; }
    QAbstractButton* optionsButton() const { return m_options; }
    QAbstractButton* closeButton() const { return m_close; }
    QMenu* timerMenu() const { return m_timerMenu; }
    // Video mode's camera chooser beside the camera bubble switch, and its menu; null in other modes.
    QAbstractButton* cameraChooser() const { return m_cameraChooser; }
    QMenu* cameraMenu() const { return m_cameraMenu; }
    QMenu* optionsMenu() const { return m_optionsMenu; }
    // Runs a key's action; false when the press is not the bar's.
    bool perform(KeyAction action);
    // An area was picked on the selection overlay since the start; the bar offers it again.
    bool hasLastArea() const;
    // Where the focus goes when the bar shows or changes mode: the chosen mode's segment, else the
    // first target.
    QAbstractButton* firstControl() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refresh();
    void fillOptions();
    void fillCameraMenu();

    CaptureCoordinator& m_coordinator;
    CaptureMode m_mode;
    QList<QAbstractButton*> m_modeButtons;
    QList<QAbstractButton*> m_targetButtons;
    QList<QAbstractButton*> m_extras;
    QWidget* m_targetRow = nullptr;
    QList<QWidget*> m_dividers;
    QAbstractButton* m_timer = nullptr;
    QAbstractButton* m_options = nullptr;
    QAbstractButton* m_close = nullptr;
    QMenu* m_timerMenu = nullptr;
    QAbstractButton* m_cameraChooser = nullptr;
    QMenu* m_cameraMenu = nullptr;
    QList<CaptureCameraBubble::Choice> m_cameras;
    std::optional<QString> m_defaultCamera;
    QMenu* m_optionsMenu = nullptr;
};

} // namespace talvorn
