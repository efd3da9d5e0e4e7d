/*
 * Paints a display's preview with two lines of text below it, and works out the height this needs
 * for a given width. A new path passes through two asynchronous steps: a background check that a
 * file is there, then the controller's thumbnail. Both steps carry the same request number, and an
 * answer whose number is no longer current is dropped. heightForWidth and paintEvent compute the
 * same geometry separately, so a change to one has to be made in the other.
 */
#include "TALVORN/extras/wallpapers/DisplayWallpaperCard.h"

#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperPageLook.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// Shared by measuring and painting, so the reserved line height fits the drawn text.
QFont nameFont() {
    return KitFont::make(13, QFont::DemiBold);
}

} // namespace

DisplayWallpaperCard::DisplayWallpaperCard(const platform::DesktopScreen& screen, WallpaperController& wallpapers,
                                           QWidget* parent)
    : QWidget(parent), m_screen(screen), m_wallpapers(wallpapers) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DisplayWallpaperCard::setScreen(const platform::DesktopScreen& screen) {
    if (screen == m_screen)
        return;
    m_screen = screen;
    // New screen proportions change the height for the same width, so the layout has to ask again.
    updateGeometry();
    update();
}

void DisplayWallpaperCard::setPath(const std::optional<QString>& path) {
    // Before the first load the counter is 0, so even an empty path that equals the initial one is
    // loaded once.
    if (path == m_path && m_request > 0)
        return;
    m_path = path;
    load();
    update();
}

void DisplayWallpaperCard::load() {
    // Raised before the empty case returns, which also makes answers still pending for the former
    // path stale.
    const quint64 request = ++m_request;
    if (!m_path) {
        m_exists = false;
        m_image = QImage();
        return;
    }
    // The file is looked for off the main thread; then the controller makes or finds the thumbnail.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, request, path = *m_path] {
        // Released before the stale check so that outdated watchers go too. Deletion waits for the
        // event loop, so result() below can still be read.
        watcher->deleteLater();
        if (request != m_request)
            return;
        m_exists = watcher->result();
        // With no file there is no thumbnail to wait for, so the former picture is taken away now.
        if (!m_exists) {
            m_image = QImage();
            update();
            return;
        }
        // The path may have changed again while the thumbnail was made, so the number is compared
        // a second time. The guarded pointer covers a card destroyed meanwhile.
        m_wallpapers.thumbnail(path, [self = QPointer(this), request](const QImage& image) {
            if (!self || request != self->m_request)
                return;
            self->m_image = image;
            self->update();
        });
        // The subtitle depends on m_exists, so it is repainted without waiting for the thumbnail.
        update();
    });
    // Set after connecting, so the finished signal can't be missed. The task gets its own copy of
    // the path and never touches the card. A folder at the path doesn't count as a picture.
    watcher->setFuture(QtConcurrent::run([path = *m_path] { return QFileInfo(path).isFile(); }));
}

QString DisplayWallpaperCard::subtitle() const {
    if (!m_path || !m_exists)
        return QStringLiteral("A picture the desktop chose itself");
    return wallpaperPictureName(*m_path);
}

qreal DisplayWallpaperCard::aspectRatio() const {
    return qreal(m_screen.frame.width()) / std::max<qreal>(1, m_screen.frame.height());
}

int DisplayWallpaperCard::heightForWidth(int width) const {
    // Rounded up so the text keeps its room: a 1920 by 1080 display at width 300 gives 168.75, so
    // 169. The floor of 0.01 prevents a division by zero for a frame without width; the resulting
    // 30000 is then held to 4000 below.
    const int preview = int(std::ceil(width / std::max<qreal>(0.01, aspectRatio())));
    const int name = QFontMetrics(nameFont()).height();
    const int small = QFontMetrics(V3Palette::caption()).height();
    return std::min(preview, 4000) + spacing + name + spacing + small;
}

QSize DisplayWallpaperCard::sizeHint() const {
    return {300, heightForWidth(300)};
}

void DisplayWallpaperCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const platform::AppearanceState look = KitEnvironment::appearance(this);
    const qreal width = this->width();
    const qreal previewHeight = std::min<qreal>(width / std::max<qreal>(0.01, aspectRatio()), 4000);
    // Inset by half a pixel so the one-pixel outline lies fully inside the widget.
    const QRectF preview(0.5, 0.5, width - 1, previewHeight - 1);
    paintWallpaperPreview(painter, preview, cornerRadius, m_image, QStringLiteral("display"), 26, this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(KitSystemColors::label().withOpacity(0.12).resolve(look), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(preview, cornerRadius, cornerRadius);

    qreal y = previewHeight + spacing;
    painter.setFont(nameFont());
    painter.setPen(KitSystemColors::label().resolve(look));
    const QFontMetrics name(nameFont());
    painter.drawText(QRectF(0, y, width, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(m_screen.name, Qt::ElideRight, int(width)));
    y += name.height() + spacing;
    painter.setFont(V3Palette::caption());
    painter.setPen(KitSystemColors::secondaryLabel().resolve(look));
    const QFontMetrics small(V3Palette::caption());
    painter.drawText(QRectF(0, y, width, small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     small.elidedText(subtitle(), Qt::ElideRight, int(width)));
}

} // namespace talvorn
