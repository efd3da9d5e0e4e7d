/*
 * Stacks one button per entry in a column and paints the glass behind them. A row keeps only its
 * index and a reference to the menu, and reads the entry, the mark, the hover and the compact flag
 * from there whenever it measures or paints. The setters therefore change the menu's field first
 * and then have the rows repainted, measured again or rebuilt. A click goes from the row's index
 * through chose() to the caller's callback; the mark moves only when setSelected() is called.
 */
#include "TALVORN/kit/V3SectionMenu.h"

#include "TALVORN/kit/DSGlass.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/SurfaceLift.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace talvorn {

namespace {

const QFont& titleFont() {
    return KitFont::cached(13, QFont::Medium);
}

class MenuShadow final : public SurfaceLift {
public:
    explicit MenuShadow(QWidget* menu)
        : SurfaceLift(menu, V3SectionMenu::cornerRadius) {}

    // The appearance is not consulted: the same black shadow at 12% opacity, offset 6 downwards,
    // serves light and dark.
    Style style(const platform::AppearanceState&) const override {
        Style style;
        style.outline = Qt::transparent;
        style.shadow = QColor(0, 0, 0);
        style.shadow.setAlphaF(0.12f);
        style.blur = 16;
        style.offset = QPointF(0, 6);
        return style;
    }
};

} // namespace

class V3SectionMenuRow final : public QAbstractButton {
public:
    V3SectionMenuRow(V3SectionMenu& menu, int index)
        : QAbstractButton(&menu)
        , m_menu(menu)
        , m_index(index) {
        // Taken once, at construction, so a changed title needs a new row; setItems() builds new
        // ones for that reason.
        const QString help = V3SectionMenu::helpText(menu.m_items[index]);
        setToolTip(help);
        setAccessibleName(help);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [this] { m_menu.chose(m_index); });
    }

    // A full row grows past its usual width for a title that a larger desktop text size made too wide,
    // rather than cutting "Keyboard & mouse" to "Keyboard & …".
    QSize sizeHint() const override {
        if (m_menu.m_compact)
            return {V3SectionMenu::compactRowWidth, V3SectionMenu::rowHeight};
        const V3SectionItem& item = m_menu.m_items[m_index];
        const QFontMetricsF metrics(titleFont());
        // Left margin, symbol, gap, then gap and arrow for an entry that opens something, then
        // right margin. An inline entry has 48 of chrome, so a title up to 168 wide fits the usual
        // 216 and one of 190 makes the row ask for 238. paintEvent() lays out with the same
        // numbers; change both together.
        const qreal chrome = 10 + 20 + 8 + (item.isInline ? 0 : 8 + KitSymbols::sideForFont(9)) + 10;
        return {std::max(V3SectionMenu::fullRowWidth, qCeil(metrics.horizontalAdvance(item.title) + chrome)),
                std::max(V3SectionMenu::rowHeight, qCeil(metrics.height()) + 10)};
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        m_menu.setHovered(m_menu.m_items[m_index].id);
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent* event) override {
        // Clears only its own hover: if another row has already reported the pointer, its id
        // stays.
        if (m_menu.m_hovered == m_menu.m_items[m_index].id)
            m_menu.setHovered(std::nullopt);
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const V3SectionItem& item = m_menu.m_items[m_index];
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        // With no selection the optional is empty and equals no id, so no row is marked.
        const bool marked = m_menu.m_selected == item.id;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (marked || m_menu.m_hovered == item.id)
            painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 9),
                             V3Palette::hover().resolve(appearance));

        const QColor foreground =
            marked ? V3Palette::accent().resolve(appearance) : KitSystemColors::label().resolve(appearance);
        qreal x = 10;
        KitSymbols::paint(painter, QRectF(x, 0, 20, height()), item.symbol, KitSymbols::sideForFont(13),
                          foreground);
        x += 20;
        if (m_menu.m_compact)
            return;
        x += 8;
        const QFontMetricsF metrics(titleFont());
        const bool opens = !item.isInline;
        const qreal glyph = KitSymbols::sideForFont(9);
        // What is left for the title, mirroring sizeHint(): at width 216 an inline row has x at 38
        // here, which leaves 168.
        const qreal room = width() - 10 - x - (opens ? 8 + glyph : 0);
        const QString title = metrics.elidedText(item.title, Qt::ElideRight, std::max<qreal>(0, room));
        painter.setFont(titleFont());
        painter.setPen(foreground);
        painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (opens) {
            // Measured from the title as drawn, after eliding, so the arrow follows the text and
            // not the row's right edge.
            const qreal glyphX = x + metrics.horizontalAdvance(title) + 8;
            KitSymbols::paint(painter, QRectF(glyphX, 0, glyph, height()), QStringLiteral("arrow.up.forward"),
                              glyph, KitSystemColors::tertiaryLabel().resolve(appearance));
        }
    }

private:
    V3SectionMenu& m_menu;
    int m_index;
};

V3SectionMenu::V3SectionMenu(QList<V3SectionItem> items, std::optional<QString> selected, bool compact,
                             Choose choose, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_selected(std::move(selected))
    , m_compact(compact)
    , m_choose(std::move(choose)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(rowSpacing);
    // Keeps the menu at exactly its layout's size hint, so it resizes itself when rows change.
    // Three rows of usual size give 228 by 112 (3 * 32, two gaps of 2, padding of 12), or 52 by
    // 112 when compact.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildRows();
    new MenuShadow(this);
}

void V3SectionMenu::buildRows() {
    for (QAbstractButton* row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto* row = new V3SectionMenuRow(*this, i);
        m_rows << row;
        layout()->addWidget(row);
        // A child created under a visible parent starts hidden, and a hidden widget takes no room
        // in a layout. Showing it here lets setItems() measure the menu with its new rows.
        if (isVisible())
            row->show();
    }
}

void V3SectionMenu::setItems(QList<V3SectionItem> items) {
    if (items == m_items)
        return;
    m_items = std::move(items);
    // The hover came from a row that is about to go and will send no leave event.
    m_hovered.reset();
    buildRows();
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
    update();
}

void V3SectionMenu::setSelected(std::optional<QString> selected) {
    if (selected == m_selected)
        return;
    m_selected = std::move(selected);
    for (QAbstractButton* row : m_rows)
        row->update();
}

void V3SectionMenu::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    // Set before the rows are asked for new geometry, because their size hints read this flag.
    m_compact = compact;
    for (QAbstractButton* row : m_rows)
        row->updateGeometry();
    // Take the new size now, so that the page's rail narrows or widens with the menu.
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
    update();
}

QString V3SectionMenu::helpText(const V3SectionItem& item) {
    if (item.isInline)
        return QStringLiteral("Go to ") + item.title;
    // The match is case-sensitive and includes the space: "Open log" stays as it is, while
    // "Opening hours" becomes "Open Opening hours".
    if (item.title.startsWith(QStringLiteral("Open ")))
        return item.title;
    return QStringLiteral("Open ") + item.title;
}

void V3SectionMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DSGlass::paint(painter, QRectF(rect()), cornerRadius, KitEnvironment::appearance(this));
}

void V3SectionMenu::setHovered(std::optional<QString> hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = std::move(hovered);
    for (QAbstractButton* row : m_rows)
        row->update();
}

void V3SectionMenu::chose(int index) {
    // Without a callback a click has no effect.
    if (m_choose && index >= 0 && index < m_items.size())
        m_choose(m_items[index]);
}

} // namespace talvorn
