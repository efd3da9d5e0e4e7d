#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace talvorn {

class ShortcutCaptureView;

// The one control through which the user sets the global shortcut of an action. It shows the
// action's combination, records a new one from the keyboard when clicked (Escape cancels, Delete
// clears), clears it with its clear button, and marks a combination the owner's registry refused. It
// owns no shortcut: it asks for changes with changeRequested and reports the start and end of
// recording, so its owner can pause every global shortcut meanwhile. Recording ends whichever way it
// ends (a key, Escape, focus moving elsewhere, the control being hidden or destroyed) with exactly one
// recordingChanged(false). Main thread only.
class ShortcutRecorderButton final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumButtonWidth = 96;
    static constexpr int clearButtonSide = 22;
    static constexpr int spacing = 8;

    explicit ShortcutRecorderButton(const QString& actionTitle, QWidget* parent = nullptr);
    ~ShortcutRecorderButton() override;

    QString actionTitle() const { return m_actionTitle; }
    void setActionTitle(const QString& title);
    const std::optional<KeyboardShortcut>& shortcut() const { return m_shortcut; }
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut);
    GlobalHotKeyRegistrationState registrationState() const { return m_registrationState; }
    void setRegistrationState(GlobalHotKeyRegistrationState state);

    bool isRecording() const { return m_recording; }
    // The record button's action: starts recording unless it is recording already.
    void startRecording();

    // Its parts, for hosts that lay out or label around it.
    QPushButton* recordButton() const { return m_recordButton; }
    QToolButton* clearButton() const { return m_clearButton; }
    QLabel* conflictMark() const { return m_conflictMark; }
    ShortcutCaptureView* captureView() const { return m_captureView; }

signals:
    // A recorded combination, or none to clear the shortcut.
    void changeRequested(const std::optional<KeyboardShortcut>& shortcut);
    // Recording started (true) or ended (false).
    void recordingChanged(bool recording);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finishRecording();
    void refresh();
    void refreshSymbols();

    QString m_actionTitle;
    std::optional<KeyboardShortcut> m_shortcut;
    GlobalHotKeyRegistrationState m_registrationState = GlobalHotKeyRegistrationState::inactive;
    bool m_recording = false;

    QLabel* m_conflictMark;
    QPushButton* m_recordButton;
    QToolButton* m_clearButton;
    ShortcutCaptureView* m_captureView;
};

} // namespace talvorn
