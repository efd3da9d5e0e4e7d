#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

namespace talvorn {

// Shows a keyboard user where the focus is, for every focusable control of the application alike:
// a ring of the accent colour just outside the focused control while the focus came from the keyboard
// (Tab, Shift+Tab, a shortcut), hidden again by a click. The ring is a sibling widget laid over the
// control's parent, so it is drawn by the backing store like any widget (no compositor needed) and the
// controls need not paint one each. Text fields are left out: their caret and bezel show the focus.
// Lives on the main thread; KitStyle::apply installs one for the application.
class KitFocusRing final : public QObject {
public:
    static constexpr qreal ringWidth = 2.5;
    // How far the ring stands outside the control's rectangle.
    static constexpr int outset = 3;
    static constexpr qreal defaultRadius = 8;
    // A radius for capsules: the ring rounds off to half the control's height.
    static constexpr qreal capsuleRadius = 1000;

    explicit KitFocusRing(QApplication& application);
    ~KitFocusRing() override;

    // The ring follows the control's corners: `radius` is the control's own corner radius.
    static void setCornerRadius(QWidget& control, qreal radius);
    // For a control whose frameless field inside is its focus proxy (a search field's well): the
    // ring stands around the control while the field has the keyboard focus, where a field alone
    // shows only its caret.
    static void ringAroundFocusProxy(QWidget& control);

    // The control the ring stands around now; null while it is hidden.
    QWidget* control() const;
    // The ring's own widget, for tests and screenshots; null before the first keyboard focus.
    QWidget* ringWidget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* now, Qt::FocusReason reason);
    void attach(QWidget* control);
    void detach();
    void place();

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_ring;
};

} // namespace talvorn
