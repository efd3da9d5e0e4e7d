/*
 * Shows the name of the main display's picture and drives the wallpaper controller with two chips.
 * A press only calls the controller; the name and the Back chip's state change when currentChanged
 * or previousChanged leads to refresh, which reads both anew. The controller is held weakly, so
 * after its end presses do nothing and the last text stays.
 */
#include "TALVORN/shell/tiles/WallpaperControlTile.h"

#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Shown when no screen is marked as main, or when the main one has no path or an empty one.
const QString unknownPicture = QStringLiteral("A desktop wallpaper");

} // namespace

WallpaperControlTile::WallpaperControlTile(WallpaperController& wallpapers, QWidget* parent)
    : QWidget(parent)
    , m_wallpapers(&wallpapers)
    , m_header(new TileHeader(QStringLiteral("photo.artframe"), DSCategory::devices, false, QStringLiteral("Wallpaper"),
                              QString()))
    , m_next(new DSChip(QStringLiteral("Next"), QStringLiteral("arrow.right"), false))
    , m_back(new DSChip(QStringLiteral("Back"), QStringLiteral("arrow.uturn.backward"), false)) {
    m_next->setOneShot(true);
    m_back->setOneShot(true);
    m_next->setObjectName(QStringLiteral("wallpaperNext"));
    m_back->setObjectName(QStringLiteral("wallpaperBack"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(DSChip::itemSpacing);
    for (DSChip* chip : {m_next, m_back}) {
        chip->setFocusPolicy(Qt::TabFocus);
        chips->addWidget(chip, 0, Qt::AlignVCenter);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Wallpaper"));
    // The controller reports a refused picture or an empty collection in its own message.
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_wallpapers)
            m_wallpapers->changeNow();
    });
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_wallpapers)
            m_wallpapers->restorePrevious();
    });
    connect(&wallpapers, &WallpaperController::currentChanged, this, &WallpaperControlTile::refresh);
    connect(&wallpapers, &WallpaperController::previousChanged, this, &WallpaperControlTile::refresh);
    refresh();
}

QString WallpaperControlTile::subtitle() const {
    return m_header->subtitle();
}

QAbstractButton* WallpaperControlTile::nextChip() const {
    return m_next;
}

QAbstractButton* WallpaperControlTile::backChip() const {
    return m_back;
}

// The dot must lie past the first character. "beach.old.jpg" gives "beach.old"; "beach" has no dot
// and stays whole, and so does ".beach", which would otherwise become an empty name.
QString WallpaperControlTile::pictureName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

void WallpaperControlTile::refresh() {
    if (!m_wallpapers)
        return;
    // The main display is the one that holds the focused window.
    QString subtitle = unknownPicture;
    // The search ends at the first main screen even when it has no usable path, so the picture of
    // another display is not shown in its place.
    for (const platform::DesktopScreen& screen : m_wallpapers->screens()) {
        if (!screen.isMain)
            continue;
        if (const std::optional<QString> path = m_wallpapers->currentPath(screen.display); path && !path->isEmpty())
            subtitle = pictureName(*path);
        break;
    }
    m_header->setSubtitle(subtitle);
    // Next stays enabled whatever the controller holds, while Back needs something to put back.
    m_next->setEnabled(true);
    m_back->setEnabled(!m_wallpapers->previous().isEmpty());
}

} // namespace talvorn
