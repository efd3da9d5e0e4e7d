/*
 * Lays out one list record as a horizontal row of picture, texts and trailing content, and paints
 * the hover colour behind them. The constructor places the picture and the texts once; the
 * trailing content is thrown away and built anew by the caller's function on each change of hover
 * state or on request. That rebuild finds the old content by counting layout items, so the order
 * in which the constructor adds them matters.
 */
#include "TALVORN/kit/V3Row.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Used after the picture and on both sides of the spacer before the trailing content.
constexpr int stackSpacing = 12;
constexpr int minimumSpacer = 8;

// The row's leading picture; hidden from assistive technologies by having no name.
class RowPicture final : public QWidget {
public:
    RowPicture(std::optional<QPixmap> image, QString symbol, AdaptiveColor tint, QWidget* parent)
        : QWidget(parent)
        , m_image(std::move(image))
        , m_symbol(std::move(symbol))
        , m_tint(std::move(tint)) {
        // An image gets a 44-point square, a symbol tile 34. The size is fixed at construction and
        // the layout reserves it even if the image turns out to be empty.
        const int side = m_image ? 44 : 34;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF frame(rect());
        if (m_image) {
            // Fill the frame, keeping the aspect ratio, cropped to the rounded square.
            painter.setClipPath(KitShapes::continuousRoundedRect(frame, 8));
            const QSizeF source = m_image->deviceIndependentSize();
            // An empty pixmap has no aspect ratio to scale by; the frame is then left blank.
            if (source.width() > 0 && source.height() > 0) {
                // The shorter side fills the frame and the longer one overflows evenly. An 88 by
                // 44 image in the 44-point frame stays 88 by 44 and starts at x = 22 - 44 = -22,
                // so the clip cuts 22 points from each side.
                const QSizeF scaled = source.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
                const QRectF target(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2),
                                    scaled);
                // The source rectangle is counted in the pixmap's own pixels, hence rect() here,
                // although the scaling above uses the device-independent size.
                painter.drawPixmap(target, *m_image, QRectF(m_image->rect()));
            }
            return;
        }
        const QColor tint = m_tint.resolve(KitEnvironment::appearance(this));
        QColor tile = tint;
        // Scales the tint's own alpha instead of replacing it, so a tint at 0.5 gives a tile at
        // 0.065.
        tile.setAlphaF(tint.alphaF() * 0.13f);
        painter.fillPath(KitShapes::continuousRoundedRect(frame, 10), tile);
        KitSymbols::paint(painter, frame, m_symbol, KitSymbols::sideForFont(14), tint);
    }

private:
    std::optional<QPixmap> m_image;
    QString m_symbol;
    AdaptiveColor m_tint;
};

} // namespace

V3Row::V3Row(const QString& title, const std::optional<QString>& subtitle,
             const std::optional<QString>& symbol, const AdaptiveColor& tint,
             const std::optional<QPixmap>& image, Trailing trailing, QWidget* parent)
    : QWidget(parent)
    , m_trailingBuilder(std::move(trailing)) {
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(12, 10, 12, 10);
    m_layout->setSpacing(0);

    if (image) {
        m_leading = Leading::image;
        m_leadingWidget = new RowPicture(image, QString(), tint, this);
    } else if (symbol) {
        m_leading = Leading::symbol;
        m_leadingWidget = new RowPicture(std::nullopt, *symbol, tint, this);
    }
    // With a picture the layout starts with three items (picture, gap, texts), without one it
    // holds just the texts. rebuildTrailing() relies on these counts of 3 and 1, so an item added
    // here must be counted there too.
    if (m_leadingWidget) {
        m_layout->addWidget(m_leadingWidget, 0, Qt::AlignVCenter);
        m_layout->addSpacing(stackSpacing);
    }

    auto* texts = new QWidget(this);
    auto* textStack = new QVBoxLayout(texts);
    textStack->setContentsMargins(0, 0, 0, 0);
    textStack->setSpacing(1);
    m_title = new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label(), texts);
    m_title->setMaxLines(1);
    textStack->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new KitText(*subtitle, V3Palette::detail(), KitSystemColors::secondaryLabel(), texts);
        m_subtitle->setMaxLines(1);
        textStack->addWidget(m_subtitle);
    }
    // The texts take up the spare width, which pushes the trailing content to the far edge.
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->addWidget(texts, 1, Qt::AlignVCenter);

    // Taken once from the constructor's strings; changing the KitText later does not update this
    // name.
    setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
    setAttribute(Qt::WA_Hover);
    // Has to come last: the rebuild reads the layout's item count and the title's text.
    rebuildTrailing();
}

void V3Row::setHovering(bool hovering) {
    // Repeating the current state keeps the existing trailing widget, and with it any state that
    // widget holds. refreshTrailing() skips this check and always rebuilds.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    rebuildTrailing();
    update();
}

void V3Row::rebuildTrailing() {
    // Drop the old content and the gap before it (the last two layout items after the texts).
    if (m_trailingWidget) {
        // The rebuild may be triggered by a click on a button inside the old content, so deletion
        // waits for the event loop. Until then the widget is hidden, as it is still a child of the
        // row.
        m_trailingWidget->hide();
        m_trailingWidget->deleteLater();
    }
    // With a picture and trailing content there are five items, and the loop removes two to get
    // back to three. Deleting a layout item does not delete its widget; deleteLater() above deals
    // with that.
    while (m_layout->count() > (m_leadingWidget ? 3 : 1))
        delete m_layout->takeAt(m_layout->count() - 1);

    QWidget* next = m_trailingBuilder ? m_trailingBuilder(m_hovering) : nullptr;
    m_trailingWidget = next;
    if (!next)
        return;
    // Reparenting hides a widget, which is why show() is called once it is in the layout.
    next->setParent(this);
    // A row's button says only what it does ("Open", "Start…", a symbol's "Copy"), and a list has one in
    // every row: a reader hears it with the row it acts on, unless its maker gave it a name other than
    // its title or its tip.
    QList<QAbstractButton*> buttons = next->findChildren<QAbstractButton*>();
    // findChildren() returns descendants only, so trailing content that is itself a button has to
    // be added.
    if (auto* own = qobject_cast<QAbstractButton*>(next))
        buttons.prepend(own);
    for (QAbstractButton* button : std::as_const(buttons)) {
        // In a row titled "Notes", a button with the text "Open" is read as "Notes, Open"; a
        // button without text uses its tip instead. One with neither is left as it is.
        const QString verb = button->text().isEmpty() ? button->toolTip() : button->text();
        if (!verb.isEmpty() && (button->accessibleName().isEmpty() || button->accessibleName() == verb))
            button->setAccessibleName(m_title->text() + QStringLiteral(", ") + verb);
    }
    // The stack's spacing on both sides of a spacer of at least 8 points.
    m_layout->addSpacing(stackSpacing + minimumSpacer + stackSpacing);
    m_layout->addWidget(next, 0, Qt::AlignVCenter);
    next->show();
}

void V3Row::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void V3Row::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void V3Row::paintEvent(QPaintEvent*) {
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(QRectF(rect()), 12),
                           V3Palette::hover().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
