/*
 * Draws one picture as a button and turns clicks, the star and the menu entries into calls on the
 * shared WallpaperController. Whether the picture is current or a favourite isn't stored here:
 * both are asked of the controller, whose change signals lead to refresh() and a repaint. The
 * tile's own changing state is the hover flag, the decoded image and the flag that the image was
 * asked for. The first paint asks for the thumbnail, and the answer comes through a callback that
 * stores it and paints again.
 */
#include "TALVORN/extras/wallpapers/WallpaperTile.h"

#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperPageLook.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace talvorn {

namespace {

QFont nameFont() {
    return KitFont::make(11.5, QFont::Medium);
}

QFont badgeFont() {
    return KitFont::make(11, QFont::DemiBold);
}

// The round star over a tile's corner.
class TileStar final : public QAbstractButton {
public:
    // `favorite` is asked at every paint instead of being stored, so a repaint is enough to show a
    // change. The tile's update() brings that about, as the star lies over the tile.
    TileStar(std::function<bool()> favorite, QWidget* parent) : QAbstractButton(parent), m_favorite(std::move(favorite)) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(WallpaperTile::starSide, WallpaperTile::starSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115));
        painter.drawEllipse(rect());
        const bool favorite = m_favorite();
        const qreal side = KitSymbols::sideForFont(11);
        KitSymbols::paint(painter, QRectF(QPointF(width() - side, height() - side) / 2, QSizeF(side, side)),
                          favorite ? u"star.fill" : u"star", side, favorite ? QColor(0xFFCC00) : QColor(Qt::white));
    }

private:
    std::function<bool()> m_favorite;
};

} // namespace

WallpaperTile::WallpaperTile(const QString& path, WallpaperController& wallpapers,
                             std::function<void(const QString&)> reveal, QWidget* parent)
    : QAbstractButton(parent), m_path(path), m_wallpapers(wallpapers), m_reveal(std::move(reveal)),
      m_star(new TileStar([this] { return isFavorite(); }, this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name());
    setAccessibleDescription(QStringLiteral("Sets this picture as the desktop"));
    connect(this, &QAbstractButton::clicked, this, [this] { m_wallpapers.apply(m_path); });
    // The star is a button of its own and takes the press itself, so starring a picture doesn't
    // also set it as the desktop.
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_wallpapers.toggleFavorite(m_path); });
    // The tile is the receiver, so these connections end with it. That matters because the page
    // deletes its tiles whenever the list of pictures changes.
    connect(&m_wallpapers, &WallpaperController::currentChanged, this, &WallpaperTile::refresh);
    connect(&m_wallpapers, &WallpaperController::preferencesChanged, this, &WallpaperTile::refresh);
    refresh();
}

QString WallpaperTile::name() const {
    return wallpaperPictureName(m_path);
}

bool WallpaperTile::isCurrent() const {
    for (const QString& shown : m_wallpapers.current())
        if (shown == m_path)
            return true;
    return false;
}

bool WallpaperTile::isFavorite() const {
    return m_wallpapers.preferences().favorites.contains(m_path);
}

void WallpaperTile::refresh() {
    // A favourite keeps its star when the pointer leaves; other tiles show one only under the
    // pointer.
    m_star->setVisible(m_hovering || isFavorite());
    m_star->setToolTip(isFavorite() ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
    update();
}

void WallpaperTile::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    refresh();
}

void WallpaperTile::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void WallpaperTile::leaveEvent(QEvent*) {
    setHovering(false);
}

void WallpaperTile::resizeEvent(QResizeEvent*) {
    placeStar();
}

void WallpaperTile::placeStar() {
    // Keeps the star in the top right corner: at a width of 200 it sits at x = 200 - 6 - 24 = 170,
    // y = 6.
    m_star->move(width() - inset - starSide, inset);
}

int WallpaperTile::heightForWidth(int width) const {
    // Rounded up because paintEvent() uses the exact preview height: at a width of 170 that is
    // 106.25, counted here as 107, so the name below is never cut off.
    return int(std::ceil(width / aspectRatio)) + spacing + QFontMetrics(nameFont()).height();
}

QSize WallpaperTile::sizeHint() const {
    return {200, heightForWidth(200)};
}

QMenu* WallpaperTile::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu can have another parent and outlive the tile, so its actions hold the path and the
    // controller rather than the tile. Only the last one needs the tile, for m_reveal, and checks
    // that it still exists.
    QPointer<WallpaperTile> self(this);
    const QString path = m_path;
    WallpaperController* wallpapers = &m_wallpapers;
    menu->addAction(QStringLiteral("Set on Every Display"), menu, [wallpapers, path] {
        wallpapers->useSameOnAllDisplays();
        wallpapers->apply(path);
    });
    // A desktop with one picture for every display has no picture of one display to set.
    const QList<platform::DesktopScreen> screens = m_wallpapers.screens();
    if (screens.size() >= 2 && m_wallpapers.setsEachDisplay()) {
        for (const platform::DesktopScreen& screen : screens) {
            // The display is copied into the action, since `screens` is gone by the time an entry
            // is chosen.
            menu->addAction(QStringLiteral("Set on ") + screen.name, menu, [wallpapers, path, display = screen.display] {
                wallpapers->useSeparateDisplays();
                wallpapers->apply(path, display);
            });
        }
    }
    menu->addSeparator();
    menu->addAction(isFavorite() ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"), menu,
                    [wallpapers, path] { wallpapers->toggleFavorite(path); });
    menu->addAction(QStringLiteral("Use for Light Appearance"), menu, [wallpapers, path] { wallpapers->setLight(path); });
    menu->addAction(QStringLiteral("Use for Dark Appearance"), menu, [wallpapers, path] { wallpapers->setDark(path); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Show in File Manager"), menu, [self, path] {
        if (self && self->m_reveal)
            self->m_reveal(path);
    });
    return menu;
}

void WallpaperTile::contextMenuEvent(QContextMenuEvent* event) {
    // Built anew for each request, so the favourite wording and the displays are up to date.
    // popup() returns at once, so the menu has to delete itself on closing.
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void WallpaperTile::paintEvent(QPaintEvent*) {
    // Asked once, when the tile is first drawn: a tile never scrolled into view decodes nothing.
    if (!m_asked) {
        // Set before the request, so neither an immediate answer nor a paint while waiting asks
        // again. A null answer isn't asked for again either.
        m_asked = true;
        m_wallpapers.thumbnail(m_path, [self = QPointer(this)](const QImage& image) {
            if (!self)
                return;
            self->m_image = image;
            self->update();
        });
    }
    QPainter painter(this);
    const platform::AppearanceState look = KitEnvironment::appearance(this);
    const qreal previewHeight = width() / aspectRatio;
    const QRectF preview(0, 0, width(), previewHeight);
    // Until the thumbnail comes (and for a file that can't be read), the preview waits.
    paintWallpaperPreview(painter, preview, cornerRadius, m_image, m_image.isNull() ? QStringLiteral("photo") : QString(),
                          20, this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isCurrent()) {
        painter.setPen(QPen(wallpapersTint().resolve(look), 2.5));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2.5 wide and centred on its path. Moving the path in by half of that, 1.25,
        // keeps the whole ring inside the preview, and the radius shrinks from 10 to 8.75 to
        // match.
        painter.drawRoundedRect(preview.adjusted(1.25, 1.25, -1.25, -1.25), cornerRadius - 1.25, cornerRadius - 1.25);
    }
    if (showsSetBadge()) {
        const QFontMetrics metrics(badgeFont());
        const qreal symbol = KitSymbols::sideForFont(11);
        const qreal labelWidth = symbol + 4 + metrics.horizontalAdvance(QStringLiteral("Set"));
        // The capsule has 8 pixels of padding at each end, hence the 16. With a text height of 14
        // it is 22 high, ends 6 above the preview's lower edge and gets a radius of 11, which
        // makes its ends round.
        const QRectF capsule(inset, previewHeight - inset - (metrics.height() + 8), labelWidth + 16, metrics.height() + 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wallpapersTint().resolve(look));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        KitSymbols::paint(painter, QRectF(capsule.left() + 8, capsule.center().y() - symbol / 2, symbol, symbol),
                          u"checkmark", symbol, Qt::white);
        painter.setFont(badgeFont());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(capsule.left() + 8 + symbol + 4, capsule.top(), labelWidth, capsule.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Set"));
    }
    painter.setFont(nameFont());
    painter.setPen(KitSystemColors::label().resolve(look));
    const QFontMetrics metrics(nameFont());
    painter.drawText(QRectF(0, previewHeight + spacing, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(name(), Qt::ElideMiddle, width()));
}

} // namespace talvorn
