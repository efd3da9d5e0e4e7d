/*
 * Paints a sample desktop panel holding the chosen value items, and the cards from which items are
 * picked. The strip asks its source for content and look during each paint, has MenuBarItemGlyph
 * draw them and notes in m_places where each item landed. Clicks, tooltips and itemRect() work
 * from those places, so they follow the last paint. A card asks for nothing itself: it draws what
 * present() last handed it and reports its corner button through a callback.
 */
#include "TALVORN/statistics/menubar/MenuBarStrip.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/TalvornGlyph.h"
#include "TALVORN/statistics/menubar/MenuBarLookEditing.h"
#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"
#include "platform/appearance/Appearance.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace talvorn {

namespace {

// The symbol button over a card's top trailing corner.
class CardToggle final : public QAbstractButton {
public:
    // Takes focus by the Tab key but not by a click. As a child button it handles its own clicks,
    // so toggling an item does not also click the card beneath.
    explicit CardToggle(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(42, 42);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // A plain field: whoever sets it has to call update() as well, as present() does.
    bool on = false;

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = KitSymbols::sideForFont(18);
        KitSymbols::paint(painter, QRectF(rect()), on ? u"checkmark.circle.fill" : u"plus.circle", side,
                          (on ? KitSystemColors::accent() : KitSystemColors::secondaryLabel()).resolve(appearance));
    }
};

} // namespace

MenuBarStrip::MenuBarStrip(MenuBarItemsSource source, QList<MenuBarValueKind> kinds, bool dark, MenuBarValueKind selected,
                           std::function<void(MenuBarValueKind)> select, QWidget* parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_kinds(std::move(kinds))
    , m_dark(dark)
    , m_selected(selected)
    , m_select(std::move(select)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Your tray"));
    // Values are read only while painting, so a repaint every two seconds is what keeps them
    // current.
    m_timer.setInterval(std::chrono::seconds(2));
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer.start();
}

// All three have to hold: a look with onlyWhenActive set has no effect on a kind that offers no
// such choice.
bool MenuBarStrip::isHiddenNow(MenuBarValueKind kind, const MenuBarLook& look, const MenuBarItemContent& content) {
    return menubarlook::onlyWhileText(kind).has_value() && look.onlyWhenActive && !content.active;
}

void MenuBarStrip::setDark(bool dark) {
    m_dark = dark;
    update();
}

// Moves the highlight without calling m_select, which is kept for the user's own clicks.
void MenuBarStrip::setSelected(MenuBarValueKind kind) {
    m_selected = kind;
    update();
}

// Empty for a kind that was not drawn: before the first paint, without an image, or left out for
// lack of room.
QRectF MenuBarStrip::itemRect(MenuBarValueKind kind) const {
    for (const auto& [placed, rect] : m_places) {
        if (placed == kind)
            return rect;
    }
    return {};
}

void MenuBarStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rect());
    const QPainterPath shape = KitShapes::continuousRoundedRect(bar, 12);
    // The clip also keeps whatever is drawn later inside the rounded corners.
    painter.setClipPath(shape);
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    const auto grey = [](qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); };
    fill.setColorAt(0, grey(m_dark ? 0.16 : 0.97));
    fill.setColorAt(1, grey(m_dark ? 0.09 : 0.88));
    painter.fillPath(shape, fill);
    const QColor ink = m_dark ? Qt::white : Qt::black;
    painter.setPen(ink);

    // x is the left edge of the free space and moves right with each piece: 14 + 9 + 10 puts the
    // first menu at 33.
    qreal x = 14;
    const qreal middle = bar.height() / 2;
    TalvornGlyph::paintMark(painter, QRectF(x, middle - 7, 9, 14), ink);
    x += 9 + 10;
    // Draws one menu title and moves x past it and a gap of 10. The opacity is put back to 1 so
    // that later drawing is not faded.
    const auto text = [&painter, &x, middle](const QString& words, const QFont& font, qreal opacity) {
        painter.setFont(font);
        painter.setOpacity(opacity);
        const qreal width = QFontMetricsF(font).horizontalAdvance(words);
        painter.drawText(QRectF(x, 0, width + 1, middle * 2), Qt::AlignVCenter | Qt::AlignLeft, words);
        painter.setOpacity(1);
        x += width + 10;
    };
    // A Linux desktop's panel: its menus of programs and places on the left, the tray on the right.
    text(QStringLiteral("Applications"), KitFont::make(13, QFont::Bold), 1);
    for (const char* menu : {"Places", "System"})
        text(QString::fromLatin1(menu), KitFont::make(13, QFont::Normal), 0.85);

    // The trailing part is laid out from the right edge, then the items to its left.
    const QFont clockFont = KitFont::make(13, QFont::Medium);
    // One moment serves the clock and all items, so a single paint does not mix two times.
    const QDateTime now = QDateTime::currentDateTime();
    const QString clock = QLocale().toString(now, QStringLiteral("ddd ")) + QLocale().toString(now.time(), QLocale::ShortFormat);
    // right is the free space's right edge and moves left. On a strip 600 wide, with a clock of 90
    // and a symbol of 15, it goes 586, 496, 486, 471, 452 and ends at 442, where the items have to
    // stop.
    qreal right = bar.width() - 14;
    painter.setFont(clockFont);
    const qreal clockWidth = QFontMetricsF(clockFont).horizontalAdvance(clock);
    right -= clockWidth;
    painter.drawText(QRectF(right, 0, clockWidth + 1, middle * 2), Qt::AlignVCenter | Qt::AlignLeft, clock);
    right -= 10;
    const qreal wifi = KitSymbols::sideForFont(12);
    right -= wifi;
    KitSymbols::paint(painter, QRectF(right, middle - wifi / 2, wifi, wifi), u"wifi", wifi, ink);
    right -= 10 + 9;
    TalvornGlyph::paintMark(painter, QRectF(right, middle - 7, 9, 14), ink);
    right -= 10;

    struct Drawn {
        MenuBarValueKind kind;
        QImage image;
        bool faded;
    };
    // The images are made before anything is placed, because the first item's position depends on
    // the width of them all. An item without an image takes no room.
    QList<Drawn> drawn;
    qreal itemsWidth = 0;
    for (const MenuBarValueKind kind : std::as_const(m_kinds)) {
        const MenuBarItemContent content = m_source.content(kind, now);
        const MenuBarLook look = m_source.look(kind);
        const std::optional<QImage> image = MenuBarItemGlyph::image(content, look, m_dark, devicePixelRatioF());
        if (!image)
            continue;
        drawn.append({kind, *image, isHiddenNow(kind, look, content)});
        // Each item counts its image, 5 points of padding on either side and the gap of 10 that
        // follows it.
        itemsWidth += image->deviceIndependentSize().width() + 10 + 10;
    }
    // At least 16 points between the menus and the items; items that do not fit are left out, as a full
    // menu bar does.
    qreal left = std::max(x + 16, right - itemsWidth + 10);
    m_places.clear();
    for (const Drawn& item : std::as_const(drawn)) {
        const QSizeF size = item.image.deviceIndependentSize();
        const QRectF place(left, middle - size.height() / 2 - 2, size.width() + 10, size.height() + 4);
        // Stops at the first item that does not fit, so a narrower one after it is not moved up
        // and the order holds.
        if (place.right() > right)
            break;
        if (item.kind == m_selected) {
            QColor selection = ink;
            selection.setAlphaF(0.2);
            painter.fillPath(KitShapes::continuousRoundedRect(place, 5), selection);
        }
        // An item that its look would hide at present is drawn faint instead, and still gets a
        // place, so it can be clicked and edited.
        painter.setOpacity(item.faded ? 0.35 : 1);
        painter.drawImage(QRectF(place.left() + 5, place.top() + 2, size.width(), size.height()), item.image);
        painter.setOpacity(1);
        m_places.append({item.kind, place});
        left = place.right() + 10;
    }
}

void MenuBarStrip::mouseReleaseEvent(QMouseEvent* event) {
    for (const auto& [kind, place] : std::as_const(m_places)) {
        if (place.contains(event->position())) {
            // The highlight moves before the callback runs, and moves even when there is none.
            m_selected = kind;
            update();
            if (m_select)
                m_select(kind);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

bool MenuBarStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& [kind, place] : std::as_const(m_places)) {
            if (!place.contains(help->pos()))
                continue;
            QString tip = title(kind);
            // Look and content are read afresh here, so the tip can be newer than the last painted
            // picture.
            if (isHiddenNow(kind, m_source.look(kind), m_source.content(kind, QDateTime::currentDateTime())))
                tip += QStringLiteral(" · ") + menubarlook::onlyWhileText(kind).value_or(QString());
            QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        // Between items the old tip is taken away, so it does not linger over empty panel.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

MenuBarItemCard::MenuBarItemCard(MenuBarValueKind kind, std::function<void()> toggle, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_toggle(new CardToggle(this)) {
    setAccessibleName(title(kind));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(108);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callback belongs to the corner button alone; clicks on the card itself come out through
    // the usual clicked() signal.
    connect(m_toggle, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        if (toggle)
            toggle();
    });
}

QString MenuBarItemCard::noteFor(MenuBarValueKind kind) {
    using K = MenuBarValueKind;
    switch (kind) {
    case K::cpu:
    case K::memory:
    case K::gpu:
    case K::sensor:
    case K::network:
    case K::disk:
    case K::storage:
    case K::power:
    case K::thermal:
        return QStringLiteral("Needs System sampling");
    case K::battery:
        return QStringLiteral("Needs Battery monitoring");
    default:
        // Only offered kinds get a card, and each of those has its note above.
        return {};
    }
}

QString MenuBarItemCard::note() const {
    return m_ready ? QString() : noteFor(m_kind);
}

void MenuBarItemCard::present(const MenuBarItemContent& content, const MenuBarLook& look, bool on, bool ready, bool selected) {
    m_content = content;
    m_look = look;
    m_on = on;
    m_ready = ready;
    m_selected = selected;
    // The cast holds because the constructor makes m_toggle a CardToggle and this file does not
    // replace it.
    static_cast<CardToggle*>(m_toggle)->on = on;
    m_toggle->setToolTip(on ? QStringLiteral("Remove from the tray") : QStringLiteral("Show in the tray"));
    m_toggle->setAccessibleName(m_toggle->toolTip());
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    m_toggle->update();
    update();
}

void MenuBarItemCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Keeps the button in the corner at any width: on a card 200 wide it starts at 158.
    m_toggle->move(width() - m_toggle->width(), 0);
}

void MenuBarItemCard::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn one point in, since half of the 2-point selection outline falls outside its path and
    // would be cut off at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor surface = appearance.colorScheme == platform::ColorScheme::dark ? QColor(44, 44, 48) : QColor(255, 255, 255);
    painter.fillPath(KitShapes::continuousRoundedRect(card, 14), surface);
    QColor accent = KitSystemColors::accent().resolve(appearance);
    // Selection wins over being on, so a card that is both gets the full accent outline and not
    // the faint one.
    if (m_selected) {
        painter.setPen(QPen(accent, 2));
        painter.drawPath(KitShapes::continuousRoundedRect(card, 14));
    } else if (m_on) {
        accent.setAlphaF(0.35);
        painter.setPen(QPen(accent, 1.5));
        painter.drawPath(KitShapes::continuousRoundedRect(card, 14));
    }
    // The tile ends where the corner button begins: on a card 200 wide it is 146 wide and runs
    // from 12 to 158. Its least width of 40 takes over on cards narrower than 94.
    const QRectF tile(12, 12, std::max(40.0, width() - 24.0 - 30), 30);
    // The levels come out as 35 when on and 107 when off, in light and dark appearance alike,
    // which is why the glyph below is always asked for in its dark form.
    const int grey = m_on ? int(0.14 * 255) : int(0.42 * 255);
    painter.fillPath(KitShapes::continuousRoundedRect(tile, 7), QColor(grey, grey, grey));
    if (const std::optional<QImage> glyph = MenuBarItemGlyph::image(m_content, m_look, true, devicePixelRatioF())) {
        const QSizeF size = glyph->deviceIndependentSize();
        painter.save();
        // A long item is cut 8 points inside the tile's ends instead of being shrunk; save() and
        // restore() keep this clip away from the title and the note.
        painter.setClipRect(tile.adjusted(8, 0, -8, 0));
        painter.drawImage(QRectF(tile.left() + 8, tile.center().y() - size.height() / 2, size.width(), size.height()), *glyph);
        painter.restore();
    }
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.setFont(KitFont::make(13, QFont::Medium));
    painter.drawText(QRectF(12, 50, width() - 24, 36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title(m_kind));
    // The note ends at 102, within the card's least height of 108.
    if (!m_ready) {
        painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
        painter.setFont(KitFont::make(11, QFont::Normal));
        painter.drawText(QRectF(12, 84, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, noteFor(m_kind));
    }
}

} // namespace talvorn
