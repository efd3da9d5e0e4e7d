#pragma once

#include <QAbstractButton>

namespace talvorn {

class KitText;

// The heading of one sidebar group: its title in small semibold secondary text and a chevron that
// points right while the group is folded and down while it is open. The chevron shows while the group
// is folded or the pointer is over the heading. A click asks to fold or unfold (clicked()).
class SidebarGroupHeading final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int titlePixels = 11;
    static constexpr int chevronPixels = 10;
    static constexpr int height = 24;

    SidebarGroupHeading(const QString& id, const QString& title, bool folded, bool hovered,
                        QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    bool isFolded() const { return m_folded; }
    bool isHovered() const { return m_hovered; }
    // Whether the chevron is drawn now: folded, under the pointer, or reached from the keyboard.
    bool showsChevron() const { return m_folded || m_hovered || hasKeyboardFocus(); }
    // The focus came from Tab, Shift+Tab or a shortcut, not from the program or a click.
    bool hasKeyboardFocus() const { return hasFocus() && m_keyboardFocus; }
    // 0 while folded, 90 while open.
    int chevronRotation() const { return m_folded ? 0 : 90; }
    KitText* title() const { return m_title; }

    QSize sizeHint() const override;

signals:
    // The pointer entered (true) or left (false) the heading.
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_id;
    bool m_folded;
    bool m_hovered;
    bool m_keyboardFocus = false;
    KitText* m_title;
};

} // namespace talvorn
