/*
 * Shows a Capture header over a row of chips and asks the coordinator for an area screenshot when
 * the area chip is clicked. The constructor builds the chips from a table and keeps them and their
 * full titles in two lists that share an index. Each resize measures the row as it would be with
 * titles and changes the chip texts only when the answer flips.
 */
#include "TALVORN/shell/tiles/CaptureTile.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace talvorn {

namespace {

struct ChipRow {
    QString title;
    QString symbol;
    QString tooltip;
    QString accessibleName;
};

// The area row stays first: the click handler and areaChip() both take m_chips.first(), which also
// needs at least one row here.
const ChipRow chipRows[] = {
    {QStringLiteral("Area"), QStringLiteral("rectangle.dashed"),
     QStringLiteral("Drag over an area to capture it"), QStringLiteral("Capture an area")},
};

} // namespace

CaptureTile::CaptureTile(CaptureCoordinator* capture, QWidget* parent)
    : QWidget(parent)
    , m_capture(capture) {
    setAccessibleName(QStringLiteral("Capture"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new DSIconBadge(QStringLiteral("camera.viewfinder"), DSCategory::work, false, 28), 0,
                    Qt::AlignVCenter);
    auto* title =
        new KitText(QStringLiteral("Capture"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    title->setHeading(true);
    head->addWidget(title, 0, Qt::AlignVCenter);
    head->addStretch(1);
    column->addLayout(head);

    m_chipRow = new QWidget;
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(DSChip::itemSpacing);
    for (const ChipRow& row : chipRows) {
        auto* chip = new DSChip(row.title, row.symbol, false);
        chip->setOneShot(true);
        chip->setToolTip(row.tooltip);
        chip->setAccessibleName(row.accessibleName);
        // Like the panel's other tile controls, a chip takes the focus only from the keyboard.
        chip->setFocusPolicy(Qt::TabFocus);
        // Decided once, at construction. The click handler tests the pointer again, since the
        // QPointer turns null if the coordinator is destroyed first.
        chip->setEnabled(m_capture != nullptr);
        chips->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
        m_titles.append(row.title);
    }
    chips->addStretch(1);
    column->addWidget(m_chipRow);
    column->addStretch(1);

    connect(m_chips.first(), &QAbstractButton::clicked, this, [this] {
        if (m_capture)
            m_capture->beginCapture(CaptureMode::screenshot, CaptureTarget::area);
    });
}

QAbstractButton* CaptureTile::areaChip() const {
    return m_chips.first();
}

void CaptureTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitChips();
}

// The row with titles when it fits the tile's width, else the symbols alone.
void CaptureTile::fitChips() {
    int titled = 0;
    for (qsizetype index = 0; index < m_chips.size(); ++index) {
        // Measured on a temporary chip that still has its title. The live chip may already be
        // without one, and its narrower hint would make the titles seem to fit again.
        DSChip probe(m_titles[index], m_chips[index]->symbol(), false);
        titled += probe.sizeHint().width() + (index > 0 ? DSChip::itemSpacing : 0);
    }
    const bool titles = titled <= width();
    // The flag starts true because the chips are built with titles, so a tile that is wide enough
    // from the start changes nothing.
    if (titles == m_showsTitles)
        return;
    m_showsTitles = titles;
    for (qsizetype index = 0; index < m_chips.size(); ++index)
        m_chips[index]->setText(titles ? m_titles[index] : QString());
}

} // namespace talvorn
