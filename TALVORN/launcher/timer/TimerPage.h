#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QTimer;

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

class KitStepper;
class KitText;
class TimerController;
class V3OptionRow;
class V3Page;
class V3Section;
struct V3PageDestination;

// The clock face: the ring of the part done, the clock text, a status line and the buttons that pause,
// resume, stop or move a focus cycle on. It keeps no state: everything comes from the timer and the
// date the host gives it. Compact for tiles and panels.
class TimerFace final : public QWidget {
    Q_OBJECT
public:
    TimerFace(TimerController& timer, bool compact, QWidget* parent = nullptr);

    void setNow(const QDateTime& now);
    const QDateTime& now() const { return m_now; }
    bool isCompact() const { return m_compact; }

    QString clockText() const;
    // None when the face shows no status line.
    std::optional<QString> statusText() const;
    // The titles of the buttons shown, in order.
    QStringList buttonTitles() const;
    // Presses the shown button of that title; false when there is none.
    bool press(const QString& title);
    QString symbolName() const;
    bool isTimeUp() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    TimerController& m_timer;
    bool m_compact;
    QDateTime m_now;
    KitText* m_clock = nullptr;
    KitText* m_status = nullptr;
    QWidget* m_controls = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_stop = nullptr;
};

// The Timer page: the live face, the three ways to start (presets and a typed length, a stopwatch, a
// focus cycle) and the focus cycle's settings. Redraws the face once a second while shown.
class TimerPage final : public QWidget {
    Q_OBJECT
public:
    TimerPage(const V3PageDestination& destination, TimerController& timer, platform::Defaults& defaults,
              QWidget* parent = nullptr);
    ~TimerPage() override;

    TimerFace& face() const { return *m_face; }
    V3Page& page() const { return *m_page; }
    QLineEdit* customField() const { return m_custom; }
    QWidget* presetChips() const { return m_chips; }
    QPushButton* customStart() const { return m_customStart; }
    V3Section& nowSection() const { return *m_nowSection; }
    KitText* focusCount() const { return m_focusCount; }
    // Reads the typed length; starts it and empties the field when it reads.
    void startCustomTimer();
    // Redraws with this date (the page's schedule gives the current one every second).
    void tick(const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    TimerController& m_timer;
    V3Page* m_page = nullptr;
    QWidget* m_chips = nullptr;
    TimerFace* m_face = nullptr;
    V3Section* m_nowSection = nullptr;
    QLineEdit* m_custom = nullptr;
    QPushButton* m_customStart = nullptr;
    KitText* m_focusSummary = nullptr;
    KitText* m_focusCount = nullptr;
    QList<KitStepper*> m_steppers;
    V3OptionRow* m_autoNext = nullptr;
    V3OptionRow* m_sound = nullptr;
    QTimer* m_redraw = nullptr;
};

} // namespace talvorn
