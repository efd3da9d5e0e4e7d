/*
 * Paints the symbol and the text itself, while the button, if there is one, is a real child
 * widget. resizeEvent places the button at the right edge, and paintEvent reads that geometry to
 * decide how far the text may run.
 */
#include "TALVORN/island/views/IslandEmptyCard.h"

#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QPainter>

namespace talvorn {

namespace {
constexpr double padding = 14;
constexpr double spacing = 10;
} // namespace

// Without a button title the constructor returns early: m_button stays null, which the other
// methods check for, and `action` is dropped.
IslandEmptyCard::IslandEmptyCard(QString symbol, QString text, std::optional<QString> button,
                                 std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_text(std::move(text)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!button)
        return;
    IslandButton::Look look;
    look.title = *button;
    look.titlePixels = 12;
    look.height = 24;
    look.padding = 12;
    look.fill = 0.16;
    look.hoverFill = 0.24;
    look.pressedFill = 0.3;
    look.content = 0.95;
    look.hoverContent = 1;
    m_button = new IslandButton(look, this);
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void IslandEmptyCard::setText(const QString& text) {
    m_text = text;
    update();
}

void IslandEmptyCard::setButtonVisible(bool visible) {
    if (m_button)
        m_button->setVisible(visible);
    // The text's width depends on whether the button shows, so the card must be painted again.
    update();
}

void IslandEmptyCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_button)
        return;
    // `height` is the class constant, not the widget's method. An 80 by 24 button in a card 400
    // wide lands at x = 386 - 80 = 306 and y = (104 - 24) / 2 = 40.
    const QSize size = m_button->sizeHint();
    m_button->setGeometry(int(width() - padding) - size.width(), (height - size.height()) / 2, size.width(),
                          size.height());
}

void IslandEmptyCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIslandCard(painter, rect());
    const double side = KitSymbols::sideForFont(18);
    const QRectF symbol(padding, height / 2.0 - side / 2, side, side);
    KitSymbols::paint(painter, symbol, m_symbol, side, islandWhite(0.5));
    // A hidden button gives its room to the text, which then runs to the padding. With the button
    // at x = 306 the text ends at 296.
    const double right = m_button && m_button->isVisible() ? m_button->geometry().left() - spacing : width() - padding;
    // In a very narrow card the difference can be negative; the text then gets no width.
    const QRectF text(symbol.right() + spacing, 0, std::max(0.0, right - symbol.right() - spacing), height);
    painter.setFont(islandFont(font(), 12.5));
    painter.setPen(islandWhite(0.75));
    // The explanation as plain text, wrapped onto as many lines as it needs.
    painter.drawText(text, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap), m_text);
}

} // namespace talvorn
