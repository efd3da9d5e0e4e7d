/*
 * Draws the suggestion panel from the model and reports clicks by row index. Either model signal
 * leads to rebuild, which discards the rows and makes new ones, so no row has to be kept in step
 * with the model. The view never changes the model itself; a choice goes out through the pick
 * callback.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingView.h"

#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

EmojiTypingView::EmojiTypingView(EmojiTypingModel& model, std::function<void(int)> pick, QWidget* parent)
    : QWidget(parent), m_model(model), m_pick(std::move(pick)) {
    // The window's own background stays transparent, so the corners outside the rounded shape
    // drawn in paintEvent show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    // The rows have a layout of their own, so rebuild can empty it without touching the hint
    // below.
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(2);
    column->addLayout(m_rows);
    auto* hintLabel = new QLabel(QString::fromUtf8(hint), this);
    hintLabel->setFont(KitFont::make(10, QFont::Normal));
    hintLabel->setForegroundRole(QPalette::PlaceholderText);
    hintLabel->setContentsMargins(8, 2, 8, 0);
    column->addWidget(hintLabel);
    connect(&m_model, &EmojiTypingModel::matchesChanged, this, &EmojiTypingView::rebuild);
    connect(&m_model, &EmojiTypingModel::selectedChanged, this, &EmojiTypingView::rebuild);
    // The model may already hold matches, and no signal will come for those.
    rebuild();
}

void EmojiTypingView::rebuild() {
    emptyLayout(m_rows);
    const auto& matches = m_model.matches();
    // Wider under a larger desktop text size, so the names keep their room.
    const int width = KitFont::textLength(rowWidth);
    for (int index = 0; index < matches.size(); ++index) {
        auto* row = new QPushButton(this);
        row->setFlat(true);
        // Clicking a row must not move the keyboard focus to it.
        row->setFocusPolicy(Qt::NoFocus);
        row->setFixedWidth(width);
        row->setAccessibleName(matches.at(index).name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 3, 8, 3);
        layout->setSpacing(8);
        auto* emoji = new QLabel(matches.at(index).emoji, row);
        emoji->setFont(KitFont::make(18, QFont::Normal));
        auto* name = new QLabel(row);
        const QFont normal = KitFont::make(12, QFont::Normal);
        name->setFont(normal);
        // A long name is cut with "…" in the row's fixed width, never clipped mid-letter; the whole name
        // stays the row's tool tip.
        const QString full = matches.at(index).name;
        // What is left after both side margins, the spacing and the emoji: with a width of 240 and
        // an emoji 24 wide, 240 - 16 - 8 - 24 = 192. A negative result is raised to 0 before the
        // name is cut.
        const int room = width - 2 * 8 - 8 - emoji->sizeHint().width();
        const QString shown = QFontMetrics(normal).elidedText(full, Qt::ElideRight, std::max(room, 0));
        name->setText(shown);
        if (shown != full)
            row->setToolTip(full);
        layout->addWidget(emoji);
        layout->addWidget(name, 1);
        row->setMinimumHeight(30);
        // A selected index outside the matches simply leaves no row highlighted.
        const bool selected = index == m_model.selected();
        row->setStyleSheet(selected ? QStringLiteral("QPushButton { background: rgba(10, 132, 255, 64); border-radius: 6px; border: none; }")
                                    : QStringLiteral("QPushButton { background: transparent; border: none; }"));
        // The index is captured by value and stays right for the row's lifetime, since changed
        // matches bring new rows.
        connect(row, &QPushButton::clicked, this, [this, index] { m_pick(index); });
        m_rows->addWidget(row);
    }
    // The panel shrinks or grows with the number of rows.
    adjustSize();
}

void EmojiTypingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Moved in by half a pixel so that the one-pixel outline falls on whole pixels and isn't cut
    // off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, palette().window());
    painter.setPen(QPen(palette().mid().color(), 1));
    painter.drawPath(shape);
}

} // namespace talvorn
