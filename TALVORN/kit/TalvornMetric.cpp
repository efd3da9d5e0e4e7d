/*
 * Builds a card from three text widgets stacked in a column and paints the rest itself. The layout
 * places the texts; paintEvent() fills the rounded background and draws the symbol beside the
 * title, which has no widget of its own. The room for the symbol is the label row's left margin,
 * so the constructor and paintEvent() must derive its side from the same `labelPixels`. Colours
 * are resolved against the appearance at every paint.
 */
#include "TALVORN/kit/TalvornMetric.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int labelPixels = 12;
constexpr int symbolGap = 6;

} // namespace

TalvornMetric::TalvornMetric(const QString& title, const QString& value, const QString& detail,
                             const QString& symbol, const AdaptiveColor& color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_title(
          new KitText(title, KitFont::make(labelPixels, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_value(new KitText(value, KitFont::make(22, QFont::DemiBold), KitSystemColors::label()))
    , m_detail(new KitText(detail, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel())) {
    setObjectName(QStringLiteral("talvornMetric"));
    setAccessibleName(title + QStringLiteral(", ") + value + QStringLiteral(", ") + detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Title and value stay on one line; the detail gets no such limit here, so it is the text that
    // can make the height depend on the width.
    m_title->setMaxLines(1);
    m_value->setMaxLines(1);
    auto* column = new QVBoxLayout(this);
    // The label's symbol is painted in the room left of the label text.
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    auto* labelRow = new QHBoxLayout;
    // The side is cut to whole pixels before the gap is added: a side of 14.4 would reserve 14 + 6
    // = 20.
    labelRow->setContentsMargins(static_cast<int>(KitSymbols::sideForFont(labelPixels)) + symbolGap, 0, 0, 0);
    labelRow->addWidget(m_title);
    column->addLayout(labelRow);
    column->addWidget(m_value);
    column->addWidget(m_detail);
}

// Passes the question to the column, whose answer includes its margins.
int TalvornMetric::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

void TalvornMetric::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), cornerRadius),
                     m_color.withOpacity(fillOpacity).resolve(appearance));
    const qreal side = KitSymbols::sideForFont(labelPixels);
    // Taken from the laid-out title, so the symbol follows the label's row wherever the layout
    // puts it.
    const QRect label = m_title->geometry();
    KitSymbols::paint(painter, QRectF(padding, label.top(), side, label.height()), m_symbol, side,
                      KitSystemColors::secondaryLabel().resolve(appearance));
}

} // namespace talvorn
