#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QWidget>
#include <expected>
#include <functional>

class QLabel;

namespace talvorn {

// The card in the screen's corner after a capture: the picture small, its name, and what to do with it.
class CaptureCardView final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Puts the capture on the clipboard and answers later with nothing, or why it is not there.
        std::function<void(std::function<void(std::expected<void, QString>)> done)> copy;
        std::function<void()> reveal;
        std::function<void()> close;
        // Pins a screenshot above the windows; no Pin button when empty or for a recording.
        std::function<void()> pin = {};
        // Opens a recording in the motion editor; no Edit button when empty or for a picture.
        std::function<void()> edit = {};
    };

    CaptureCardView(const CaptureItem& item, Actions actions, QWidget* parent = nullptr);

    const CaptureItem& item() const { return m_item; }

private:
    CaptureItem m_item;
    Actions m_actions;
    QLabel* m_feedback;
};

// A short message in the corner, with a close control.
class CaptureNoticeView final : public QWidget {
    Q_OBJECT

public:
    CaptureNoticeView(const QString& text, std::function<void()> close, QWidget* parent = nullptr);
};

// The seconds left before a capture.
class CaptureCountdownView final : public QWidget {
    Q_OBJECT

public:
    explicit CaptureCountdownView(QWidget* parent = nullptr);
    void setRemaining(int seconds);
    int remaining() const { return m_remaining; }

private:
    QLabel* m_label;
    int m_remaining = 0;
};

} // namespace talvorn
