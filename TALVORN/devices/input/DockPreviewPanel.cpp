/*
 * Draws a floating panel beside a dock icon, with one tile per window of an application. present()
 * stores the window list, builds the tiles, sizes and places the panel, then asks for pictures and
 * starts the tracking timer. Pictures come through callbacks and replace the symbol in their tile,
 * provided the panel is still presented. The timer compares the pointer with the icon and the
 * panel, and calls the caller's exit action once it is over neither; a click on a tile hides the
 * panel and activates the window. m_presented ties these paths together: dismiss() clears it,
 * which makes late callbacks do nothing.
 */
#include "TALVORN/devices/input/DockPreviewPanel.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitLayouts.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/input/GlobalInput.h"
#include "platform/windows/WindowSystem.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

constexpr int panelPadding = 10;
constexpr int panelRadius = 14;

// A window's picture (or the window symbol) with its title under it; outlined in the accent colour
// while the pointer is on it.
class DockPreviewTile final : public QAbstractButton {
public:
    // The height adds a 4 pixel gap and a 16 pixel title line to the picture area: 110 + 4 + 16 =
    // 130. paintEvent() uses the same numbers for the title's rectangle, so change both together.
    DockPreviewTile(DockPreviewWindow window, QWidget* parent) : QAbstractButton(parent), m_window(std::move(window)) {
        setAccessibleName(title());
        // Hover events make Qt repaint the tile when the pointer enters or leaves, which is when
        // the outline in paintEvent() has to appear or go.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(DockPreviewPanel::tileSize.width(), DockPreviewPanel::tileSize.height() + 4 + 16);
    }
    void setImage(QImage image) {
        m_image = std::move(image);
        update();
    }
    // The fallback keeps an untitled window from having an empty label; the accessible name and
    // the painted title both come from here.
    QString title() const { return m_window.title.isEmpty() ? QStringLiteral("Window") : m_window.title; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        const QColor ink = KitSystemColors::label().resolve(appearance);
        const QRectF area(0, 0, DockPreviewPanel::tileSize.width(), DockPreviewPanel::tileSize.height());
        QColor well = ink;
        well.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(well);
        painter.drawRoundedRect(area, 8, 8);
        if (!m_image.isNull()) {
            // The picture keeps its proportions inside a 4 pixel margin, so the space is 160 ×
            // 102. A 400 × 225 picture is scaled by 0.4 to 160 × 90 and, centred on (84, 55),
            // starts at (4, 10).
            const QRectF inner = area.adjusted(4, 4, -4, -4);
            const QSizeF fitted = QSizeF(m_image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            QPainterPath clip;
            clip.addRoundedRect(target, 6, 6);
            // The clip rounds the picture's corners; without the restore it would also cut off the
            // outline and the title drawn below.
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(target, m_image);
            painter.restore();
        } else {
            const QPixmap symbol = KitSymbols::pixmap(QStringLiteral("macwindow"), 26,
                                                      KitSystemColors::secondaryLabel().resolve(appearance),
                                                      devicePixelRatioF());
            // Half of the 26 pixel symbol on each axis, which centres it in the tile area.
            painter.drawPixmap(area.center() - QPointF(13, 13), symbol);
        }
        if (underMouse()) {
            QColor accent = KitSystemColors::accent().resolve(appearance);
            accent.setAlphaF(0.9);
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 pixels wide and centred on its path, so the path moves in by 1 to keep
            // the whole stroke inside the tile.
            painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 8, 8);
        }
        painter.setPen(ink);
        painter.setFont(KitFont::make(11, QFont::Normal));
        const QRect titleRect(0, DockPreviewPanel::tileSize.height() + 4, width(), 16);
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(title(), Qt::ElideRight, width()));
    }

private:
    DockPreviewWindow m_window;
    QImage m_image;
};

// The rounded, translucent ground of the panel.
class PanelGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = V3Palette::window().resolve(KitEnvironment::appearance(this));
        fill.setAlphaF(0.96);
        painter.setPen(QPen(V3Palette::separator().resolve(KitEnvironment::appearance(this)), 1));
        painter.setBrush(fill);
        // A half pixel inset puts the 1 pixel border fully inside the widget instead of straddling
        // its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
    }
};

} // namespace

QList<DockPreviewWindow> DockPreviewWindow::onScreenWindows(const QList<platform::WindowDescription>& windows,
                                                           const QString& applicationId) {
    QList<DockPreviewWindow> found;
    for (const platform::WindowDescription& window : windows) {
        // Either name may match, because DockWatch passes the owner name as the id for a window
        // that has no application id.
        if (window.applicationId != applicationId && window.ownerName != applicationId)
            continue;
        if (!window.onScreen || window.minimized || window.dialog)
            continue;
        // One short side is enough to drop a window: 300 × 79 is left out, while exactly 120 × 80
        // is kept.
        if (window.frame.width() < 120 || window.frame.height() < 80)
            continue;
        found.append({window.id, window.pid, window.title, window.frame});
    }
    return found;
}

// The three services are borrowed, not owned, and must outlive the panel. Each may be null:
// without `windows` a click just hides the panel, without `previews` the tiles keep their symbol,
// and without `input` the pointer is read from Qt.
DockPreviewPanel::DockPreviewPanel(platform::WindowSystem* windows, platform::WindowPreviews* previews,
                                   platform::GlobalInput* input, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
    , m_system(windows)
    , m_previews(previews)
    , m_input(input) {
    setObjectName(QStringLiteral("DockPreviewPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets the corners outside PanelGround's rounded shape show what lies behind the panel.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* ground = new PanelGround(this);
    outer->addWidget(ground);
    auto* column = new QVBoxLayout(ground);
    column->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    column->setSpacing(8);
    m_title = new KitText(QString(), KitFont::make(12, QFont::DemiBold), KitSystemColors::label(), ground);
    column->addWidget(m_title);
    m_row = new QWidget(ground);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addWidget(m_row);
    m_tracking.setInterval(trackInterval);
    connect(&m_tracking, &QTimer::timeout, this, &DockPreviewPanel::track);
}

DockPreviewPanel::~DockPreviewPanel() = default;

void DockPreviewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Shaped to its rounded ground: without a compositor the translucent corners would be black.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), panelRadius, panelRadius);
    // A region is made of whole pixels, hence the conversion to an integer polygon. The mask
    // belongs to one size, so it has to be made again at each resize.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

// Centres the panel on the icon along the dock and puts it `gap` away across it. For a 356 × 200
// panel over an icon at (10, 1030) of 48 × 48 on a 1920 × 1080 screen with the dock at the bottom,
// x is 34 - 178 = -144, which the inset raises to 8, and y is 1030 - 200 - 8 = 822.
QPoint DockPreviewPanel::placement(QSize size, QRect anchor, platform::DockPanel::Edge edge, QRect screen) {
    using Edge = platform::DockPanel::Edge;
    const int w = size.width();
    const int h = size.height();
    const QPointF centre = QRectF(anchor).center();
    QPoint origin;
    switch (edge) {
    case Edge::left:
        origin = {anchor.x() + anchor.width() + gap, int(centre.y() - h / 2.0)};
        break;
    case Edge::right:
        origin = {anchor.x() - w - gap, int(centre.y() - h / 2.0)};
        break;
    case Edge::top:
        origin = {int(centre.x() - w / 2.0), anchor.y() + anchor.height() + gap};
        break;
    case Edge::bottom:
        origin = {int(centre.x() - w / 2.0), anchor.y() - h - gap};
        break;
    }
    origin.setX(std::max(origin.x(), screen.x() + screenInset));
    origin.setY(std::max(origin.y(), screen.y() + screenInset));
    // The upper limits come after the lower ones, and that order is what lets the far edge win for
    // a panel that doesn't fit.
    origin.setX(std::min(origin.x(), screen.x() + screen.width() - w - screenInset));
    origin.setY(std::min(origin.y(), screen.y() + screen.height() - h - screenInset));
    return origin;
}

void DockPreviewPanel::rebuild(const QString& appName) {
    m_title->setText(appName);
    for (QWidget* each : std::as_const(m_tiles))
        discardLater(each);
    // The hash holds plain pointers, so it is emptied along with the tiles it named; a picture
    // that arrives later then finds a new tile or none.
    m_tiles.clear();
    for (const DockPreviewWindow& window : std::as_const(m_windows)) {
        auto* tile = new DockPreviewTile(window, m_row);
        m_row->layout()->addWidget(tile);
        m_tiles.insert(window.id, tile);
        // The handler keeps its own copy of the window, so it doesn't depend on m_windows, which
        // the next present() replaces.
        connect(tile, &QAbstractButton::clicked, this, [this, window] { pick(window); });
    }
}

// May be called again while the panel is up: list, tiles, exit action and anchor are all replaced,
// and the tracking timer starts over.
void DockPreviewPanel::present(QList<DockPreviewWindow> windows, const QString& appName, platform::DockPanel::Edge edge,
                               std::function<void()> exit, QRect anchor, bool onScreen) {
    m_windows = std::move(windows);
    m_thumbnails.clear();
    m_exit = std::move(exit);
    m_anchor = anchor;
    rebuild(appName);
    adjustSize();
    // No screen is found when the icon's centre lies outside them all; the primary screen then
    // sets the limits.
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    move(placement(sizeHint(), anchor, edge, area));
    // Has to be set before pictures are requested and tracking starts, as the capture callback and
    // track() both give up on a panel that isn't presented.
    m_presented = true;
    if (onScreen) {
        show();
        raise();
    }
    loadThumbnails();
    m_tracking.start();
}

// Leaves the window list, the tiles and the exit action in place until the next present(). It
// doesn't run the exit action itself.
void DockPreviewPanel::dismiss() {
    m_tracking.stop();
    m_presented = false;
    m_thumbnails.clear();
    m_keeping.reset();
    hide();
}

QPoint DockPreviewPanel::pointer() const {
    if (!m_input)
        return QCursor::pos();
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
    // The global pointer is in root pixels while widget geometry is logical: at a ratio of 2, root
    // x 1500 becomes 750.
    return (m_input->pointerLocation() / ratio).toPoint();
}

bool DockPreviewPanel::containsMouse() const {
    return m_presented && frameGeometry().adjusted(-10, -10, 10, 10).contains(pointer());
}

void DockPreviewPanel::track() {
    if (!m_presented) {
        m_tracking.stop();
        return;
    }
    // The two grown rectangles bridge the 8 pixel gap, so moving from the icon to the panel
    // doesn't count as leaving: the panel's margin alone is 10.
    if (containsMouse() || m_anchor.adjusted(-4, -14, 4, 14).contains(pointer()))
        return;
    // Stopping first means the exit action runs at most once per presentation. The panel isn't
    // hidden here; that is left to the action.
    m_tracking.stop();
    // Runs a copy, so that an action leading to present(), which assigns m_exit, doesn't destroy
    // the function while it is running.
    if (std::function<void()> exit = m_exit)
        exit();
}

void DockPreviewPanel::pick(const DockPreviewWindow& window) {
    // `window` may refer to the copy inside a tile's click handler or to an entry of m_windows;
    // dismiss() touches neither, so it is still valid on the next lines.
    dismiss();
    if (m_system)
        static_cast<void>(m_system->activate(window.id));
}

void DockPreviewPanel::loadThumbnails() {
    if (!m_previews || !m_previews->canCapture())
        return;
    // The handle is taken once and held until dismiss(), also when the panel moves straight from
    // one icon to another.
    if (!m_keeping)
        m_keeping = m_previews->keepPictures();
    for (const DockPreviewWindow& window : std::as_const(m_windows)) {
        // Keeps the window's proportions at a width of 400: 1600 × 900 gives 225, while 800 × 1200
        // gives 600 and is cut to 300. The inner maximum prevents a division by zero, and the
        // lower limit of 1 avoids an empty size.
        const int height = std::clamp(window.bounds.height() * thumbnailWidth / std::max(window.bounds.width(), 1), 1,
                                      thumbnailMaxHeight);
        m_previews->capture(window.id, QSize(thumbnailWidth, height), this,
                            [self = QPointer(this), id = window.id](std::optional<QImage> image) {
                                // By the time the answer comes, the panel may have been destroyed,
                                // dismissed or filled with other windows, and the capture may have
                                // failed. `self` is tested first because the later tests read
                                // through it.
                                if (!self || !image || !self->m_presented || !self->m_tiles.contains(id))
                                    return;
                                self->m_thumbnails.insert(id, *image);
                                // The cast holds because rebuild() puts nothing but
                                // DockPreviewTile objects into m_tiles.
                                static_cast<DockPreviewTile*>(self->m_tiles.value(id))->setImage(*image);
                            });
    }
}

} // namespace talvorn
