#pragma once

#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace talvorn {

class TeleprompterController;

// The strip's content: the script scrolling past a fixed reading line, the marker, the countdown and
// the bar of controls shown under the pointer or while paused. It keeps no playback state: each frame
// takes the position from the controller's motion, and frames are drawn only while the script moves.
class TeleprompterStrip final : public QWidget {
    Q_OBJECT

public:
    explicit TeleprompterStrip(TeleprompterController& controller, QWidget* parent = nullptr);

    static constexpr qreal readingLine = 0.32;
    static constexpr qreal cornerRadius = 22;
    static constexpr qreal inset = 32;
    static constexpr int frameInterval = 16;
    static constexpr int easeMs = 500;

    // The top of the script text, from the top of the strip, at `position`.
    qreal textTop(qreal position) const;
    // The position drawn now (the motion's, or the eased one while moving to a heard word).
    qreal shownPosition() const;
    qreal measuredTextHeight() const { return m_textHeight; }
    bool controlsShown() const;
    bool isAnimating() const { return m_frames.isActive(); }
    // The bar's buttons, by tooltip, for tests and keyboard users.
    QToolButton* button(const QString& toolTip) const;
    QLabel* speedLabel() const { return m_speed; }
    QLabel* voiceLabel() const { return m_voice; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void relayout();
    void refreshControls();
    void updateTimeline();
    void motionChanged();

    QPointer<TeleprompterController> m_controller;
    QTextDocument m_text;
    qreal m_textHeight = 1;
    qreal m_layoutWidth = -1;
    qint64 m_layoutFont = -1;
    bool m_hovering = false;
    QTimer m_frames;
    // Easing toward a place the voice moved to.
    qreal m_easeFrom = 0;
    qreal m_lastShown = 0;
    double m_easeStart = -1;
    QWidget* m_bar = nullptr;
    QToolButton* m_play = nullptr;
    QLabel* m_voice = nullptr;
    QLabel* m_speed = nullptr;
    QList<QWidget*> m_speedItems;
};

} // namespace talvorn
