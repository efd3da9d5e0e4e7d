#pragma once

#include <QPointer>
#include <QWidget>

namespace talvorn {

// Draws the keyboard-focus ring around whichever control inside `host` has the focus, for the tiles'
// controls (chips, toggles, open buttons) that draw none of their own: without it, Tab moved through a
// board invisibly and Space acted on a control nobody could see. A transparent layer over the host
// that takes no clicks; it follows the focused control as it moves or scrolls. Main thread only.
class FocusRingOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit FocusRingOverlay(QWidget* host);

    // The control the ring is drawn around now; none when the focus is elsewhere.
    QWidget* target() const { return m_target; }
    // Where the ring is drawn, in the host's coordinates; empty without a target.
    QRect ringRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);

    QWidget* m_host;
    QPointer<QWidget> m_target;
};

} // namespace talvorn
