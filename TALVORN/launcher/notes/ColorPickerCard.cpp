/*
 * Shows the colour picker's state as a card and passes the user's clicks to the controller. The
 * widgets are not updated by the clicks themselves but by the controller's signals, so a pick
 * started elsewhere shows here too. refreshHeader() brings the description, format and Pick button
 * up to date, while rebuildHistory() makes new swatches from the history. The copied mark is kept
 * as a colour id in the card, so it outlasts a rebuild, until a single-shot timer clears it.
 */
#include "TALVORN/launcher/notes/ColorPickerCard.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/launcher/notes/Notes.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The eyedropper on a circle of the accent at 14 %.
class PickerIcon final : public QWidget {
public:
    explicit PickerIcon(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint rather than stored, so a repaint follows the current appearance.
        const QColor accent = notesAccent().resolve(KitEnvironment::appearance(this));
        QColor wash = accent;
        wash.setAlphaF(0.14f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawEllipse(QRectF(rect()));
        KitSymbols::paint(painter, QRectF(rect()), u"eyedropper.halffull", KitSymbols::sideForFont(20), accent);
    }
};

// Components are held as sampled, so they are brought into 0…1 here, in line with the clamping of
// the hex text; NaN fails the comparison and becomes 0.
QColor swatchColor(const PickedColor& color) {
    const auto clamp = [](double c) { return c > 0 ? std::min(c, 1.0) : 0.0; };
    return QColor::fromRgbF(static_cast<float>(clamp(color.red)), static_cast<float>(clamp(color.green)),
                            static_cast<float>(clamp(color.blue)));
}

} // namespace

ColorSwatch::ColorSwatch(const PickedColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so the hex text is what assistive tools can read out.
    setAccessibleName(color.hex());
}

// Hides the base class's setChecked(): this sets only the drawn mark, not the button's checked
// state, and a call through a QAbstractButton pointer would reach the other one.
void ColorSwatch::setChecked(bool shown) {
    if (shown == m_checkmark)
        return;
    m_checkmark = shown;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point in on each side, so the one-point border lies wholly inside: its centre runs
    // from 0.5 to 27.5 and its stroke covers 0 to 28.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 7, 7);
    painter.fillPath(shape, swatchColor(m_color));
    QColor border = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    border.setAlphaF(0.15f);
    painter.setPen(QPen(border, 1));
    // No brush is set, so this strokes the outline and leaves the fill above as it is.
    painter.drawPath(shape);
    if (m_checkmark) {
        const qreal side = KitSymbols::sideForFont(11);
        // A soft dark halo keeps the white mark legible on light colours.
        KitSymbols::paint(painter, QRectF(rect()).translated(0, 0.5), u"checkmark", side + 2, QColor(0, 0, 0, 84));
        KitSymbols::paint(painter, QRectF(rect()), u"checkmark", side, Qt::white);
    }
}

void ColorSwatch::contextMenuEvent(QContextMenuEvent* event) {
    // May live on the stack because exec() returns only once the menu has closed.
    QMenu menu(this);
    for (ColorFormat format : ColorFormats::all())
        menu.addAction(QStringLiteral("Copy ") + m_color.text(format), this, [this, format] { Q_EMIT copyRequested(format); });
    menu.exec(event->globalPos());
}

// Builds the widgets first, then connects, then fills them, since both refresh methods use the
// member widgets. Widgets made without a parent get one when their layout takes them in.
ColorPickerCard::ColorPickerCard(ColorPickerController& colors, QWidget* parent)
    : QWidget(parent)
    , m_colors(colors) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new PickerIcon);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new KitText(QStringLiteral("Pick a Color"), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    m_description = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel());
    column->addWidget(m_description);
    headerRow->addWidget(texts, 1);
    // Titles follow the order of ColorFormats::all(), which lets the picker's index stand for a
    // format in both directions.
    QStringList titles;
    for (ColorFormat format : ColorFormats::all())
        titles.append(ColorFormats::title(format));
    m_formats = new KitPicker(titles);
    m_formats->setAccessibleName(QStringLiteral("Copy as"));
    m_formats->setToolTip(QStringLiteral("Copy as"));
    headerRow->addWidget(m_formats);
    // As wide as its longer title from the start, so the row does not shift when a pick begins.
    m_pick = new KitBorderedButton(QStringLiteral("Picking…"));
    m_pick->setMinimumWidth(m_pick->sizeHint().width());
    headerRow->addWidget(m_pick);
    card->addContent(header);

    m_historyRow = new QWidget;
    auto* historyLayout = new QHBoxLayout(m_historyRow);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(8);
    // The swatches have a host of their own, so emptying their layout does not touch the stretch
    // or the Clear button.
    auto* swatchHost = new QWidget;
    m_swatchLayout = new QHBoxLayout(swatchHost);
    m_swatchLayout->setContentsMargins(0, 0, 0, 0);
    m_swatchLayout->setSpacing(8);
    historyLayout->addWidget(swatchHost);
    historyLayout->addStretch(1);
    m_clear = new KitLinkButton(QStringLiteral("Clear"));
    m_clear->setFont(KitFont::make(11, QFont::Normal));
    historyLayout->addWidget(m_clear);
    card->addContent(m_historyRow);

    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(std::nullopt); });

    connect(m_formats, &KitPicker::activated, this, [this](int index) {
        // The array's operator[] does not check its index, so one outside the list is dropped
        // here.
        if (index < 0 || index >= static_cast<int>(ColorFormats::all().size()))
            return;
        m_colors.setFormat(ColorFormats::all()[static_cast<std::size_t>(index)]);
        // setFormat() does not store the choice; without this call it would be lost at the next
        // start.
        m_colors.save();
    });
    connect(m_pick, &QAbstractButton::clicked, this, [this] { m_colors.pick(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_colors.setHistory({});
        m_colors.save();
    });
    // The swatches are rebuilt too, because each tooltip names the format a click copies as.
    connect(&m_colors, &ColorPickerController::formatChanged, this, [this] {
        refreshHeader();
        rebuildHistory();
    });
    connect(&m_colors, &ColorPickerController::pickingChanged, this, &ColorPickerCard::refreshHeader);
    connect(&m_colors, &ColorPickerController::historyChanged, this, &ColorPickerCard::rebuildHistory);
    // The controller loaded its record before the card existed and sent no signal for it, so the
    // first fill is done by hand.
    refreshHeader();
    rebuildHistory();
}

QString ColorPickerCard::description() const {
    return QStringLiteral("Anywhere on the screen. It's copied as ") + ColorFormats::title(m_colors.format()) +
           QStringLiteral(". Also from the Launcher (“pick color”) or a Radial slice.");
}

void ColorPickerCard::refreshHeader() {
    m_description->setText(description());
    const auto& formats = ColorFormats::all();
    const auto at = std::find(formats.begin(), formats.end(), m_colors.format());
    m_formats->setCurrentIndex(static_cast<int>(at - formats.begin()));
    m_pick->setText(m_colors.picking() ? QStringLiteral("Picking…") : QStringLiteral("Pick"));
    // Tells the layout that the button's size hint may have changed with its title.
    m_pick->updateGeometry();
}

// Reads the swatches back from the layout, in the order shown, so there is no second list to keep
// in step.
QList<ColorSwatch*> ColorPickerCard::swatches() const {
    QList<ColorSwatch*> found;
    for (int i = 0; i < m_swatchLayout->count(); ++i)
        if (auto* swatch = qobject_cast<ColorSwatch*>(m_swatchLayout->itemAt(i)->widget()))
            found.append(swatch);
    return found;
}

// Asks for the row's own hidden flag; isVisible() would also be false whenever the card or its
// window is not shown.
bool ColorPickerCard::showsHistory() const { return !m_historyRow->isHidden(); }

void ColorPickerCard::rebuildHistory() {
    // The old swatches must go first, or the new ones would be added behind them.
    emptyLayout(m_swatchLayout);
    const QString hint = QStringLiteral(". Click to copy as ") + ColorFormats::title(m_colors.format());
    for (const PickedColor& color : m_colors.history()) {
        auto* swatch = new ColorSwatch(color);
        swatch->setToolTip(color.hex() + QStringLiteral(" · ") + color.text(ColorFormat::rgb) + hint);
        // Restores the mark on the new swatch; when no id is held, the comparison is false for
        // every colour.
        swatch->setChecked(m_copied == color.id);
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] {
            // Copied out first, because copy() runs onPicked, and a handler that changed the
            // history would have this row rebuilt before the next lines.
            const PickedColor picked = swatch->color();
            // Only copies: without record() the colour keeps its place and date in the history.
            m_colors.copy(picked);
            setCopied(picked.id);
        });
        connect(swatch, &ColorSwatch::copyRequested, this,
                [this, swatch](ColorFormat format) { m_colors.copy(swatch->color(), format); });
        m_swatchLayout->addWidget(swatch);
    }
    // Hides the whole row, Clear included, when there is nothing to show.
    m_historyRow->setHidden(m_colors.history().isEmpty());
}

void ColorPickerCard::setCopied(std::optional<QUuid> id) {
    // The same swatch again changes nothing and does not extend the mark.
    if (id == m_copied)
        return;
    m_copied = id;
    for (ColorSwatch* swatch : swatches())
        swatch->setChecked(id && swatch->color().id == *id);
    if (id)
        m_copiedTimer.start();
    else
        m_copiedTimer.stop();
}

} // namespace talvorn
