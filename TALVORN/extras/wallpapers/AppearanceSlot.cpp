/*
 * Lays out a heading, a picture name and two buttons to the right of a preview that paintEvent
 * draws by hand. The buttons leave the slot's own state alone: they pass a path, or nothing, to
 * the callback, and the view changes when setPath is called. setPath refreshes the text at once
 * and asks the controller for a thumbnail, which arrives through a callback and is then painted. A
 * running request number ties each answer to the path it was asked for.
 */
#include "TALVORN/extras/wallpapers/AppearanceSlot.h"

#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperPageLook.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace talvorn {

AppearanceSlot::AppearanceSlot(const QString& title, const QString& symbol, WallpaperController& wallpapers,
                               std::function<void(const std::optional<QString>&)> choose, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_wallpapers(wallpapers), m_choose(std::move(choose)) {
    auto* row = new QHBoxLayout(this);
    // The left margin keeps 96 + 12 = 108 pixels clear of child widgets, because the preview is
    // painted there and not laid out.
    row->setContentsMargins(previewSize.width() + 12, 0, 0, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* heading = new QWidget(this);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(5);
    headingRow->addWidget(new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label(), heading));
    auto* icon = new QLabel(heading);
    icon->setPixmap(KitSymbols::pixmap(symbol, KitSymbols::sideForFont(13), QColor(0x808080), 2));
    headingRow->addWidget(icon);
    headingRow->addStretch();
    column->addWidget(heading);
    m_name = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
    m_name->setMaxLines(1);
    column->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_useCurrent = KitBorderedButton::acting(QStringLiteral("Use Current"), this, [this] { useCurrent(); },
                                             KitBorderedButton::Size::small);
    m_clear = KitBorderedButton::acting(QStringLiteral("Clear"), this, [this] { m_choose(std::nullopt); },
                                        KitBorderedButton::Size::small);
    buttons->addWidget(m_useCurrent);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    column->addLayout(buttons);
    row->addLayout(column, 1);
    // The text column may be lower than the preview, which would then be cut off.
    setMinimumHeight(previewSize.height());
    // Must come after m_name and m_clear exist, since setPath uses both. It fills in "Not chosen"
    // and hides Clear.
    setPath(std::nullopt);
}

void AppearanceSlot::setPath(const std::optional<QString>& path) {
    // While the counter is 0 even an equal path goes through, so the constructor's empty path
    // still sets up the text and button.
    if (path == m_path && m_request > 0)
        return;
    m_path = path;
    m_name->setText(pictureName());
    m_clear->setVisible(m_path.has_value());
    // Counted up for an empty path too, so a thumbnail still on its way for the former picture
    // can't reappear after clearing.
    const quint64 request = ++m_request;
    if (!m_path) {
        m_image = QImage();
        update();
        return;
    }
    // The former image stays until the answer comes. The slot may be gone by then, hence the
    // guarded pointer.
    m_wallpapers.thumbnail(*m_path, [self = QPointer(this), request](const QImage& image) {
        if (!self || request != self->m_request)
            return;
        self->m_image = image;
        self->update();
    });
}

QString AppearanceSlot::pictureName() const {
    return m_path ? wallpaperPictureName(*m_path) : QStringLiteral("Not chosen");
}

void AppearanceSlot::useCurrent() {
    for (const platform::DesktopScreen& screen : m_wallpapers.screens()) {
        if (!screen.isMain)
            continue;
        // When the controller knows no path for the main display, nothing is chosen; other
        // displays are not tried instead.
        if (const auto shown = m_wallpapers.currentPath(screen.display))
            m_choose(*shown);
        return;
    }
}

void AppearanceSlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centred vertically: in a slot 80 high the preview starts at (80 - 60) / 2 = 10.
    const QRectF preview(QPointF(0, (height() - previewSize.height()) / 2.0), QSizeF(previewSize));
    paintWallpaperPreview(painter, preview, 10, m_image, m_symbol, KitSymbols::sideForFont(13), this);
}

} // namespace talvorn
