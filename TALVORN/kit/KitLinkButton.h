#pragma once

#include <QAbstractButton>

namespace talvorn {

// A borderless button that reads as a link: its one-line title in the kit's link colour (the accent as
// a text colour, KitSystemColors::link), underlined while the pointer is over it, with the pointing
// hand and the accent ring of keyboard focus. No style sheet: the colour follows the appearance of the
// window it stands in. As wide as its title (never cut), 13-point text unless given another font;
// named by its (current) title for assistive technologies; Tab, Space and Return work it. Emits clicked().
class KitLinkButton final : public QAbstractButton {
public:
    explicit KitLinkButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace talvorn
