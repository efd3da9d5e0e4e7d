/*
 * Builds one shortcut row from an entry: symbol, title and key caps side by side over a faint
 * rounded fill. The title and key caps are created before anything else, because neededWidth()
 * measures both to fix the row's size. That sum uses the same margin and gap constants as the
 * layout, so a change to one has to be made in the other.
 */
#include "TALVORN/windows/hints/ArrangeHintCell.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/windows/hints/ArrangeHintView.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

namespace talvorn {

namespace {

constexpr int symbolFrame = 18;
constexpr int sideMargin = 8;
constexpr int symbolGap = 8;
constexpr int keysGap = 4;

// The symbol in its 18-point frame, 13 points, in the label colour.
class HintSymbol final : public QWidget {
public:
    explicit HintSymbol(QString symbol)
        : m_symbol(std::move(symbol)) {
        setFixedSize(symbolFrame, symbolFrame);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = KitSymbols::sideForFont(13);
        // The colour is resolved at each paint from the widget's current appearance, so none is
        // stored here.
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, side,
                          KitSystemColors::label().resolve(KitEnvironment::appearance(this)));
    }

private:
    QString m_symbol;
};

} // namespace

ArrangeHintCell::ArrangeHintCell(const ArrangeHintService::Entry& entry, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_title(new KitText(arrangementTitle(entry.arrangement), KitFont::make(12.5, QFont::Normal),
                          KitSystemColors::label()))
    , m_keys(new KeyCaps(entry.shortcut, true)) {
    m_title->setMaxLines(1);
    // Wide enough for the whole title beside every key cap: a long title and four caps ("Ctrl Alt Super
    // Return") leave a fixed column no room but for "Ma…".
    setFixedSize(std::max(ArrangeHintView::columnWidth, neededWidth()), ArrangeHintView::rowHeight);
    // The title and key caps were created without a parent; adding them to a layout installed on
    // this widget makes the cell their owner.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->setSpacing(0);
    row->addWidget(new HintSymbol(arrangementSymbol(entry.arrangement)), 0, Qt::AlignVCenter);
    row->addSpacing(symbolGap);
    // Only the title stretches, so when the view widens the cell the extra room goes here and the
    // key caps stay at the right margin.
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(keysGap);
    row->addWidget(m_keys, 0, Qt::AlignVCenter);
}

// With a title of 100 points and keys of 60 this gives 16 + 18 + 8 + 100 + 4 + 60 = 206, which
// beats the 196 minimum.
int ArrangeHintCell::neededWidth() const {
    return 2 * sideMargin + symbolFrame + symbolGap + m_title->sizeHint().width() + keysGap +
           m_keys->sizeHint().width();
}

void ArrangeHintCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The alpha is 255 * 0.08 = 20.4, rounded to 20.
    painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 8),
                     QColor(255, 255, 255, qRound(255 * 0.08)));
}

} // namespace talvorn
