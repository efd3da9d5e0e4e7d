/*
 * Builds a fixed-width tile from an icon looked up by path and a centred title, with the full path
 * as its tooltip.
 */
#include "TALVORN/files/studio/StudioTile.h"

#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

namespace {
constexpr int iconSide = 40;
constexpr int tileWidth = 92;
} // namespace

StudioTile::StudioTile(const QString& path, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(tileWidth);
    auto* column = flushColumn(this, 4);
    auto* icon = new QLabel;
    // The icon by the item's kind only: the provider then reads nothing from the file itself.
    static QFileIconProvider provider;
    // The provider is shared by all tiles and made with the first one; setting the same option
    // again for a later tile changes nothing.
    provider.setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);
    icon->setPixmap(provider.icon(QFileInfo(path)).pixmap(iconSide, iconSide));
    icon->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon);
    auto* name = new KitText(title, KitFont::make(11, QFont::Normal), KitSystemColors::label());
    name->setAlignment(Qt::AlignHCenter);
    // Holds a long title to two lines, so that it cannot stretch the tile downwards.
    name->setMaxLines(2);
    column->addWidget(name);
    setToolTip(path);
}

} // namespace talvorn
