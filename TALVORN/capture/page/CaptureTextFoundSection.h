#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace talvorn {

class KitText;

// What "Text found" shows of text recognition: its text, and while it reads, how far it is and what
// it does now; the message it last published.
struct CaptureTextFound {
    QString text;
    bool busy = false;
    // From 0 to 1; none while no fraction is known.
    std::optional<double> progress;
    QString phase;
    std::optional<QString> message;

    // The page has the section, and its menu the item, only then.
    bool shown() const { return busy || !text.isEmpty(); }
};

// The Capture page's "Text found": while a recognition runs its progress, phase and Cancel; once it
// has ended, the text (selectable, at most 12 lines — the recognition keeps the whole), Copy, Edit Text
// and the last message; Clear as the section's trailing control. It keeps no state: the page hands it
// each new state of the recognition. Main thread.
class CaptureTextFoundSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int textLines = 12;
    static constexpr int messageLines = 2;
    static constexpr int progressWidth = 140;

    // What the section asks of text recognition; an action left empty leaves its button out.
    struct Actions {
        std::function<void()> clear = {};
        std::function<void()> cancel = {};
        // Whether there is text that may be copied now (recognition on, idle, text present).
        std::function<bool()> canCopy = {};
        // Copies the text to the clipboard; the recognition reports the result in its message.
        std::function<void()> copy = {};
        // Opens the full text-recognition tool.
        std::function<void()> editText = {};
    };

    explicit CaptureTextFoundSection(Actions actions, QWidget* parent = nullptr);
    ~CaptureTextFoundSection() override;

    void show(const CaptureTextFound& state);
    // The section's trailing control, for the section's frame to take over: shown only with text and
    // no recognition running.
    QAbstractButton* clearButton() const { return m_clear; }

    // Views, for tests and screenshots.
    QWidget* busyRow() const { return m_busy; }
    QProgressBar* progressBar() const { return m_progress; }
    KitText* phaseText() const { return m_phase; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QWidget* textRow() const { return m_idle; }
    QLabel* textView() const { return m_text; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* editButton() const { return m_edit; }
    KitText* messageText() const { return m_message; }

private:
    Actions m_actions;
    QAbstractButton* m_clear;
    QWidget* m_busy;
    QProgressBar* m_progress;
    KitText* m_phase;
    QAbstractButton* m_cancel;
    QWidget* m_idle;
    QLabel* m_text;
    QAbstractButton* m_copy;
    QAbstractButton* m_edit;
    KitText* m_message;
};

} // namespace talvorn
