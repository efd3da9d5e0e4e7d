/*
 * Shows how many things the shelf holds, as a short label in the compact form or as a header with
 * a drop box chip in the full one. The constructor builds one form and leaves the other's pointers
 * null, which is why refresh and text must branch on the form. Changes from either controller lead
 * to refresh, which counts again and rewrites the texts. The chip's click goes to the drop box
 * controller, and its label follows that controller's visibility.
 */
#include "TALVORN/shell/tiles/ShelfTile.h"

#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

ShelfTile::ShelfTile(ShelfController* shelf, DropBoxController* dropBox, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_shelf(shelf)
    , m_dropBox(dropBox)
    , m_compact(compact) {
    if (compact) {
        // The whole card opens the Shelf page; the tile only says how much it holds.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new DSIconBadge(QStringLiteral("tray.full.fill"), DSCategory::files, false, 28), 0, Qt::AlignLeft);
        column->addStretch(1);
        // In the label colour of the tile's appearance: a plain label took the light palette's black
        // in dark mode.
        m_label = new KitText(QStringLiteral("Shelf"), KitFont::make(11, QFont::Medium), KitSystemColors::label());
        column->addWidget(m_label);
        setToolTip(QStringLiteral("Open Shelf"));
    } else {
        m_header = new TileHeader(QStringLiteral("tray.full.fill"), DSCategory::files, false, QStringLiteral("Shelf"), QString());
        m_chip = new DSChip(QStringLiteral("Show Drop Box"), QStringLiteral("tray.and.arrow.down"), false);
        m_chip->setOneShot(true);
        m_chip->setToolTip(QStringLiteral("A small box to drop files, text and links into while you work"));
        m_chip->setFocusPolicy(Qt::TabFocus);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(m_header);
        auto* chips = new QHBoxLayout;
        chips->addWidget(m_chip, 0, Qt::AlignVCenter);
        chips->addStretch(1);
        column->addLayout(chips);
        // Only once it has a parent: shown before, the chip was a window of its own for a moment,
        // which flashed on the screen while the first window was built.
        m_chip->setVisible(dropBox != nullptr);
        column->addStretch(1);
        // The guarded pointer is tested at the click, since the drop box controller can be
        // destroyed while the tile and its chip live on.
        connect(m_chip, &QAbstractButton::clicked, this, [this] {
            if (m_dropBox)
                m_dropBox->toggle();
        });
    }
    if (shelf)
        connect(shelf, &ShelfController::changed, this, &ShelfTile::refresh);
    if (dropBox)
        connect(dropBox, &DropBoxController::changed, this, &ShelfTile::refresh);
    // Must follow the building of the widgets it writes to. It gives the header its first
    // subtitle, and it runs without controllers too, so the tile has its texts from the start.
    refresh();
}

QString ShelfTile::subtitle(qsizetype items) {
    // Zero has a sentence of its own, so the plural choice below has to tell one from more.
    if (items == 0)
        return QStringLiteral("Nothing kept yet");
    return QStringLiteral("%1 %2 kept").arg(items).arg(items == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

QString ShelfTile::accessibleLabel(qsizetype items) {
    // Unlike subtitle, this has no special wording for zero: an empty shelf is read out as "Shelf,
    // 0 items".
    return QStringLiteral("Shelf, %1 %2").arg(items).arg(items == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// Without a controller, or once it is destroyed, the count is zero and the tile looks like an
// empty shelf.
qsizetype ShelfTile::itemCount() const {
    return m_shelf ? ShelfArchive::itemCount(m_shelf->collections()) : 0;
}

QString ShelfTile::text() const {
    // The label exists in the compact form alone, so testing it also picks the form.
    return m_label ? m_label->text() : subtitle(itemCount());
}

void ShelfTile::refresh() {
    const qsizetype items = itemCount();
    setAccessibleName(accessibleLabel(items));
    // The compact form has to leave here, as its header and chip are null.
    if (m_compact) {
        // Three items give "Shelf · 3"; an empty shelf shows the bare name instead of a zero.
        m_label->setText(items > 0 ? QStringLiteral("Shelf · %1").arg(items) : QStringLiteral("Shelf"));
        return;
    }
    m_header->setSymbol(QStringLiteral("tray.full.fill"), items > 0);
    m_header->setSubtitle(subtitle(items));
    // The chip names what the next click does, so it reads "Hide" while the box is visible.
    // Without a drop box it is hidden and this text isn't seen.
    m_chip->setText(m_dropBox && m_dropBox->isVisible() ? QStringLiteral("Hide Drop Box") : QStringLiteral("Show Drop Box"));
}

} // namespace talvorn
