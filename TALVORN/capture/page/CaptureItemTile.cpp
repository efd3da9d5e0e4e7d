/*
 * Draws one capture, as a card of a grid or a row of a list, and turns clicks, drags, the context
 * menu and assistive actions into callbacks of the page or calls on the capture coordinator.
 * `update` takes in a new state and sets the height, the buttons and the accessible texts from it;
 * `load` then asks for the thumbnail and the duration, and a running number drops answers to an
 * outdated request. Hovering decides which buttons show, and `paintEvent` reads the place of the
 * first one to know where a row's text must end, so the buttons have to be placed before painting.
 */
#include "TALVORN/capture/page/CaptureItemTile.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureThumbnails.h"
#include "TALVORN/capture/page/CapturePageColors.h"
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/vocabulary/ElapsedTime.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

namespace talvorn {

namespace {

constexpr int hoverSide = 30;
constexpr int hoverSpacing = 6;
constexpr int starSide = 26;
constexpr QSize listPicture(72, 46);

// A round button of the hover actions: the symbol on a light disc; its text is its tool tip.
class RoundButton final : public QAbstractButton {
public:
    // The button is a fixed square, since the disc is drawn as an ellipse over its whole
    // rectangle.
    RoundButton(const QString& symbol, int side, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol) {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        V2PressStyle::apply(this);
    }
    // Leaving out the tint clears an earlier one, and the symbol goes back to the label colour at
    // the next paint.
    void setSymbol(const QString& symbol, const QColor& tint = {}) {
        m_symbol = symbol;
        m_tint = tint;
        QWidget::update();
    }
    // An invalid colour stands for the palette's surface. Setting it asks for no repaint, so it is
    // set before the button is first shown.
    QColor disc;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc.isValid() ? disc : V3Palette::surface().resolve(appearance));
        painter.drawEllipse(rect());
        // Colours are resolved at each paint rather than stored, so a change of appearance needs
        // no more than a repaint. The symbol takes 42% of the width: 12.6 on a 30-pixel button.
        const QColor tint = m_tint.isValid() ? m_tint : KitSystemColors::label().resolve(appearance);
        KitSymbols::paint(painter, rect(), m_symbol, width() * 0.42, tint);
    }

private:
    QString m_symbol;
    QColor m_tint;
};

// One element for assistive technologies: a button, selected with the selection, whose default action
// selects and whose named actions are the tile's own.
class TileAccessible final : public QAccessibleWidget {
public:
    explicit TileAccessible(CaptureItemTile* tile)
        : QAccessibleWidget(tile, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tile()->isSelected();
        return state;
    }
    // The names offered here are the very strings `performAccessibleAction` compares, so both
    // lists have to change together.
    QStringList actionNames() const override { return tile()->accessibleActions(); }
    void doAction(const QString& name) override { tile()->performAccessibleAction(name); }

private:
    // The cast holds because `accessibleTile` builds this interface only for an object whose class
    // name matched the tile's.
    CaptureItemTile* tile() const { return static_cast<CaptureItemTile*>(widget()); }
};

// Qt asks each installed factory with the class name of an object, then with those of its base
// classes. A null answer leaves the object to the other factories, so every widget but a tile
// keeps its usual interface.
QAccessibleInterface* accessibleTile(const QString& key, QObject* object) {
    if (key != QLatin1String(CaptureItemTile::staticMetaObject.className()))
        return nullptr;
    // Ownership passes to Qt, which keeps the interface in its accessibility cache.
    return new TileAccessible(static_cast<CaptureItemTile*>(object));
}

} // namespace

// The press action comes first as the default. "Edit" and "Open" are two names for the same step,
// chosen by the kind of capture, and the trash is offered only when the page gave a callback for
// it.
QStringList CaptureItemTile::accessibleActions() const {
    QStringList names{QAccessibleActionInterface::pressAction(),
                      m_item.kind == CaptureItem::Kind::image ? QStringLiteral("Edit") : QStringLiteral("Open"),
                      QStringLiteral("Details"), QStringLiteral("Copy"), QStringLiteral("Show in Files")};
    if (m_callbacks.moveToTrash)
        names.append(QStringLiteral("Move to Trash"));
    return names;
}

void CaptureItemTile::performAccessibleAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction()) {
        // False means without Ctrl, so an assistive press acts like a plain click.
        if (m_callbacks.select)
            m_callbacks.select(false);
    } else if (name == QStringLiteral("Edit") || name == QStringLiteral("Open")) {
        edit();
    } else if (name == QStringLiteral("Details")) {
        if (m_callbacks.details)
            m_callbacks.details();
    } else if (name == QStringLiteral("Copy")) {
        copy();
    } else if (name == QStringLiteral("Show in Files")) {
        m_capture.revealCapture(m_item);
    } else if (name == QStringLiteral("Move to Trash") && m_callbacks.moveToTrash) {
        m_callbacks.moveToTrash();
    }
}

CaptureItemTile::CaptureItemTile(const CaptureItem& item, const CaptureMetadata& information, CaptureCoordinator& capture,
                                 CaptureThumbnails& thumbnails, bool selected, bool row, Callbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_information(information)
    , m_capture(capture)
    , m_thumbnails(thumbnails)
    , m_selected(selected)
    , m_row(row)
    , m_callbacks(std::move(callbacks)) {
    // The factory serves every tile, so the static's initialiser installs it once, with the first
    // tile built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleTile);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_Hover);
    // With tracking on, moves arrive with no button held as well, which is why `mouseMoveEvent`
    // checks the buttons itself.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    auto* star = new RoundButton(QStringLiteral("star"), starSide, this);
    // The star lies on the picture itself, so it gets a translucent black disc in place of the
    // surface colour.
    star->disc = QColor(0, 0, 0, 115);
    m_star = star;
    // Only the library is told. The star fills when `update` brings metadata with the new
    // favourite mark, not at the click.
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_capture.library().toggleFavorite(m_item.path); });
    const bool picture = m_item.kind == CaptureItem::Kind::image;
    // The order matters: `refreshButtons` and `placeButtons` address copy as index 0 and the trash
    // as index 4, and the connections below go by index too.
    m_hoverButtons = {
        makeHoverButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy")),
        makeHoverButton(picture ? QStringLiteral("pencil") : QStringLiteral("play.fill"),
                        picture ? QStringLiteral("Edit") : QStringLiteral("Edit Recording")),
        makeHoverButton(QStringLiteral("info"), QStringLiteral("Details")),
        makeHoverButton(QStringLiteral("folder"), QStringLiteral("Show in Files")),
        makeHoverButton(QStringLiteral("trash"), QStringLiteral("Move to Trash")),
    };
    connect(m_hoverButtons[0], &QAbstractButton::clicked, this, &CaptureItemTile::copy);
    connect(m_hoverButtons[1], &QAbstractButton::clicked, this, &CaptureItemTile::edit);
    connect(m_hoverButtons[2], &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.details)
            m_callbacks.details();
    });
    connect(m_hoverButtons[3], &QAbstractButton::clicked, this, [this] { m_capture.revealCapture(m_item); });
    connect(m_hoverButtons[4], &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.moveToTrash)
            m_callbacks.moveToTrash();
    });
    // While no load has been started, `update` starts none either, so the constructor asks for the
    // picture itself, once, right after.
    update(item, information, selected, row);
    load();
}

// The button starts hidden, and `refreshButtons` shows it while the pointer is over the tile. The
// text doubles as the accessible name because the button draws a symbol alone.
QAbstractButton* CaptureItemTile::makeHoverButton(const QString& symbol, const QString& text) {
    auto* button = new RoundButton(symbol, hoverSide, this);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->hide();
    return button;
}

// The picture keeps its height, and only the text block below it goes through the font's scaling.
int CaptureItemTile::shownGridHeight() {
    return pictureHeight + KitFont::textLength(gridHeight - pictureHeight);
}

int CaptureItemTile::shownRowHeight() {
    return KitFont::textLength(rowHeight);
}

void CaptureItemTile::update(const CaptureItem& item, const CaptureMetadata& information, bool selected, bool row) {
    // Compared before `m_item` is overwritten, or the two would always be equal. A tile still
    // without a picture asks again at each update, so a load that brought nothing gets another
    // try.
    const bool reload = !(item == m_item) || !m_thumbnail;
    m_item = item;
    m_information = information;
    m_selected = selected;
    m_row = row;
    setFixedHeight(m_row ? shownRowHeight() : shownGridHeight());
    setMinimumWidth(m_row ? 320 : 180);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setAccessibleName(accessibilityLabel());
    setAccessibleDescription(m_item.kind == CaptureItem::Kind::image ? QStringLiteral("Double-click to edit it")
                                                                     : QStringLiteral("Double-click to open it"));
    setToolTip({});
    refreshButtons();
    // Called here as well as on resize, because a switch between card and row moves the buttons
    // even if the size stays the same.
    placeButtons();
    if (reload && m_load > 0)
        load();
    // The class name is needed: the tile's own `update` with four arguments hides the one of
    // QWidget that asks for a repaint.
    QWidget::update();
}

void CaptureItemTile::load() {
    // Each load takes the next number and both answers carry it. If load 1 is still out when load
    // 2 starts, the answer to 1 finds `m_load` at 2 and is dropped, so a late picture of the
    // former item cannot replace the new one.
    const quint64 request = ++m_load;
    const qreal scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2.0;
    m_thumbnails.thumbnail(m_item, thumbnailPoints, scale, this, [this, request](std::optional<QImage> image) {
        if (request != m_load)
            return;
        m_thumbnail = std::move(image);
        QWidget::update();
    });
    CaptureThumbnails::movieDuration(m_item, this, [this, request](std::optional<double> seconds) {
        if (request != m_load)
            return;
        m_duration = seconds;
        QWidget::update();
    });
}

// Only the last suffix goes: "trip.day1.png" gives "trip.day1".
QString CaptureItemTile::baseName(const CaptureItem& item) { return QFileInfo(item.path).completeBaseName(); }

QString CaptureItemTile::accessibilityLabel() const {
    QString label = (m_item.kind == CaptureItem::Kind::image ? QStringLiteral("Screenshot ") : QStringLiteral("Recording ")) +
                    baseName(m_item);
    if (m_information.favorite)
        label += QStringLiteral(", favorite");
    return label;
}

// Under an hour the elapsed time decides, beyond it the calendar day. From 23:30 to 00:10 is 2400
// seconds, so "40 minutes ago" although the day changed; from 23:00 to 01:00 is 7200 seconds but
// one day, so "yesterday" and not "2 hours ago". A date ahead of `now` gives negative seconds and
// reads "just now".
QString CaptureItemTile::relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600) {
        const qint64 minutes = seconds / 60;
        return minutes == 1 ? QStringLiteral("1 minute ago") : QStringLiteral("%1 minutes ago").arg(minutes);
    }
    const qint64 days = date.date().daysTo(now.date());
    if (days < 1) {
        // At least 1 here, as anything under 3600 seconds has already returned: 5400 seconds give
        // "1 hour ago".
        const qint64 hours = seconds / 3600;
        return hours == 1 ? QStringLiteral("1 hour ago") : QStringLiteral("%1 hours ago").arg(hours);
    }
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    // From the seventh day on the date itself is shown, in the short form of the user's locale.
    return QLocale().toString(date.date(), QLocale::ShortFormat);
}

// Sizes count in steps of 1000, not 1024. Of several tags only the first is named, to keep the
// line short.
QString CaptureItemTile::caption() const {
    QStringList parts{relativeDate(m_item.date, QDateTime::currentDateTime()),
                      QLocale().formattedDataSize(m_item.bytes, 1, QLocale::DataSizeSIFormat)};
    if (!m_information.collection.isEmpty())
        parts.append(m_information.collection);
    if (!m_information.tags.isEmpty())
        parts.append(QLatin1Char('#') + m_information.tags.first());
    return parts.join(QStringLiteral(" · "));
}

// Shared by painting, hit testing and the placing of text, so all three agree on where the picture
// is. In a row it is centred by height, 12 pixels from the left edge.
QRect CaptureItemTile::pictureRect() const {
    if (m_row)
        return QRect(QPoint(12, (height() - listPicture.height()) / 2), listPicture);
    return QRect(0, 0, width(), pictureHeight);
}

// A row answers over its whole area, a card only on its picture: a click on the name below selects
// nothing and starts no drag.
bool CaptureItemTile::inClickArea(const QPoint& point) const { return m_row ? rect().contains(point) : pictureRect().contains(point); }

void CaptureItemTile::refreshButtons() {
    auto* star = static_cast<RoundButton*>(m_star);
    star->setSymbol(m_information.favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                    m_information.favorite ? QColor(255, 204, 0) : QColor(Qt::white));
    const QString starText = m_information.favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
    m_star->setToolTip(starText);
    m_star->setAccessibleName(starText);
    // A card shows its star while hovered, and all the time once it is a favourite. A row has no
    // star button; its menu offers the same step.
    m_star->setVisible(!m_row && (m_hovering || m_information.favorite));
    static_cast<RoundButton*>(m_hoverButtons[0])->setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    const QString copyText = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    m_hoverButtons[0]->setToolTip(copyText);
    m_hoverButtons[0]->setAccessibleName(copyText);
    for (int i = 0; i < m_hoverButtons.size(); ++i)
        m_hoverButtons[i]->setVisible(m_hovering && (i != 4 || m_callbacks.moveToTrash));
}

// Places the buttons whether or not they are visible, so they are already right when hovering
// shows them. Five take 5 × 30 + 4 × 6 = 174 pixels, which fits the 180-pixel minimum of a card
// with 3 to spare on each side; without the trash, four take 138 and the group is centred or
// right-aligned anew.
void CaptureItemTile::placeButtons() {
    m_star->move(8, 8);
    QList<QAbstractButton*> shown;
    for (int i = 0; i < m_hoverButtons.size(); ++i)
        if (i != 4 || m_callbacks.moveToTrash)
            shown.append(m_hoverButtons[i]);
    const int total = int(shown.size()) * hoverSide + (int(shown.size()) - 1) * hoverSpacing;
    int x = m_row ? width() - 12 - total : (width() - total) / 2;
    const int y = m_row ? (height() - hoverSide) / 2 : pictureHeight - 8 - hoverSide;
    for (QAbstractButton* button : shown) {
        button->move(x, y);
        x += hoverSide + hoverSpacing;
    }
}

// Returns early when nothing changed, which spares the buttons and the picture a needless refresh.
void CaptureItemTile::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    refreshButtons();
    QWidget::update();
}

void CaptureItemTile::copy() {
    // The picture is decoded off the main thread; the tile may be gone when the answer comes.
    // Why nothing reached the clipboard stands over the captures, as every failure of a tile does, even
    // when the tile went meanwhile (its file deleted behind the program's back).
    m_capture.copyCapture(m_item, [self = QPointer<CaptureItemTile>(this), failed = m_callbacks.failed](
                                      std::expected<void, CaptureLibraryError> copied) {
        if (!copied && failed)
            failed(copied.error().message);
        if (!self)
            return;
        // The checkmark follows the latest attempt: a failed copy takes away the one an earlier
        // success left.
        self->m_copied = copied.has_value();
        self->refreshButtons();
    });
}

// The one way to open a capture, used by the hover button, the menu, a double click and the
// assistive action. The callback behind it has to tell pictures from recordings.
void CaptureItemTile::edit() {
    if (m_callbacks.open)
        m_callbacks.open();
}

// Built anew for each request, so favourite, collection and the list of collections are those of
// the moment. Entries whose callback is tested only when chosen are always listed; sharing and the
// trash appear only if the page supplied them.
QMenu* CaptureItemTile::makeMenu() {
    auto* menu = new QMenu(this);
    const bool picture = m_item.kind == CaptureItem::Kind::image;
    connect(menu->addAction(picture ? QStringLiteral("Edit") : QStringLiteral("Edit Recording")), &QAction::triggered, this,
            &CaptureItemTile::edit);
    connect(menu->addAction(QStringLiteral("Preview")), &QAction::triggered, this, [this] {
        if (m_callbacks.quickLook)
            m_callbacks.quickLook();
    });
    connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this, [this] { copy(); });
    connect(menu->addAction(m_information.favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites")),
            &QAction::triggered, this, [this] { m_capture.library().toggleFavorite(m_item.path); });
    connect(menu->addAction(QStringLiteral("Details…")), &QAction::triggered, this, [this] {
        if (m_callbacks.details)
            m_callbacks.details();
    });
    if (picture) {
        // Read off the main thread; the coordinator shows the reading, then the text card or why not.
        if (m_capture.textReader)
            connect(menu->addAction(QStringLiteral("Copy Text in It")), &QAction::triggered, this,
                    [this] { m_capture.copyCaptureText(m_item); });
        // The answer about the pin may come after the tile is gone, so the inner callback holds a
        // guarded pointer and reports nothing once that is null.
        QPointer<CaptureItemTile> self(this);
        connect(menu->addAction(QStringLiteral("Pin Above Windows")), &QAction::triggered, this, [this, self] {
            m_capture.pins().pin(m_item, [self](std::optional<QString> failure) {
                if (self && failure && self->m_callbacks.failed)
                    self->m_callbacks.failed(*failure);
            });
        });
    }
    if (!picture)
        connect(menu->addAction(QStringLiteral("Trim…")), &QAction::triggered, this, [this] { m_capture.trimRecording(m_item.path); });
    QMenu* organize = menu->addMenu(QStringLiteral("Organize"));
    connect(organize->addAction(QStringLiteral("Rename…")), &QAction::triggered, this, [this] {
        if (m_callbacks.rename)
            m_callbacks.rename();
    });
    connect(organize->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this, [this] {
        if (auto copy = m_capture.library().duplicate(m_item); !copy && m_callbacks.failed)
            m_callbacks.failed(copy.error().message);
    });
    const QStringList collections = m_capture.library().collections();
    if (!collections.isEmpty())
        organize->addSeparator();
    // Each entry captures its own copy of the name, since the loop's variable is gone by the time
    // the entry is chosen.
    for (const QString& name : collections)
        connect(organize->addAction(QStringLiteral("Move to ") + name), &QAction::triggered, this,
                [this, name] { m_capture.library().setCollection(m_item.path, name); });
    if (!m_information.collection.isEmpty())
        connect(organize->addAction(QStringLiteral("Remove from Collection")), &QAction::triggered, this,
                [this] { m_capture.library().removeFromCollection(m_item.path); });
    if (m_callbacks.share) {
        QMenu* share = menu->addMenu(QStringLiteral("Share…"));
        share->setObjectName(QStringLiteral("captureShare"));
        // The page fills the submenu while the menu is being built, before it is shown.
        m_callbacks.share(share);
    }
    connect(menu->addAction(QStringLiteral("Show in Files")), &QAction::triggered, this, [this] { m_capture.revealCapture(m_item); });
    if (m_callbacks.moveToTrash) {
        menu->addSeparator();
        // Called without a test because the entry exists only when the callback does.
        connect(menu->addAction(QStringLiteral("Move to Trash")), &QAction::triggered, this, [this] { m_callbacks.moveToTrash(); });
    }
    return menu;
}

void CaptureItemTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto appearance = KitEnvironment::appearance(this);
    const QColor tint = captureGuideTint().resolve(appearance);
    if (m_row) {
        QColor fill;
        // Selection wins over hovering, so a selected row keeps its tint under the pointer. With
        // neither, the colour stays invalid and no background is drawn.
        if (m_selected) {
            fill = tint;
            fill.setAlphaF(0.12);
        } else if (m_hovering) {
            fill = KitSystemColors::label().resolve(appearance);
            fill.setAlphaF(0.04);
        }
        if (fill.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
    }
    const QRect picture = pictureRect();
    const qreal radius = m_row ? 8 : 12;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(picture), radius, radius);
    // The rounded clip holds until the matching restore, so the image, the play mark and the hover
    // shade stay inside the corners, while the border and the text are drawn free of it.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(picture, V3Palette::track().resolve(appearance));
    if (m_thumbnail) {
        // Fills the frame and lets the clip cut the excess. A 400 × 200 image in the 72 × 46 frame
        // of a row becomes 92 × 46, losing about 10 pixels on the left and on the right.
        const QSize scaled = m_thumbnail->size().scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(picture.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, *m_thumbnail);
    } else if (m_row || m_item.kind == CaptureItem::Kind::image) {
        // A recording's card shows its play mark instead.
        const QString placeholder = m_item.kind == CaptureItem::Kind::video ? QStringLiteral("film") : QStringLiteral("photo");
        KitSymbols::paint(painter, picture, placeholder, m_row ? 15 : 22, KitSystemColors::tertiaryLabel().resolve(appearance));
    }
    if (!m_row && m_item.kind == CaptureItem::Kind::video) {
        const QRect disc(picture.center() - QPoint(18, 18), QSize(36, 36));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawEllipse(disc);
        KitSymbols::paint(painter, disc, QStringLiteral("play.fill"), 14, Qt::white);
        // Absent until the duration has been read, and then the card shows the play mark alone.
        if (m_duration) {
            painter.setFont(KitFont::make(10.5, QFont::DemiBold));
            const QString text = formatElapsedTime(*m_duration);
            // The 12 extra pixels leave 6 on either side of the text. The badge needs its font set
            // first, as the width is measured with it.
            const int textWidth = painter.fontMetrics().horizontalAdvance(text) + 12;
            const QRect badge(picture.right() - 8 - textWidth, picture.bottom() - 8 - 18, textWidth, 18);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.drawRoundedRect(badge, 9, 9);
            painter.setPen(Qt::white);
            painter.drawText(badge, Qt::AlignCenter, text);
        }
    }
    if (!m_row && m_hovering) {
        // The gradient starts at the centre, and above its start the first, fully transparent
        // colour continues, so only the lower half darkens, behind the buttons.
        QLinearGradient shade(picture.center(), QPoint(picture.center().x(), picture.bottom()));
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 89));
        painter.fillRect(picture, shade);
    }
    painter.restore();
    if (!m_row) {
        QColor border = m_selected ? tint : V3Palette::separator().resolve(appearance);
        if (!m_selected)
            border.setAlphaF(border.alphaF() * 0.6);
        const qreal line = m_selected ? 2.5 : 0.5;
        painter.setPen(QPen(border, line));
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path moves inwards by half the line: 1.25 pixels for
        // the selected 2.5, which keeps the whole border within the tile.
        painter.drawRoundedRect(QRectF(picture).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
    }

    // The text block: name with its badges, then the caption.
    const int textLeft = m_row ? picture.right() + 13 : 2;
    const int textTop = m_row ? height() / 2 - KitFont::textLength(17) : pictureHeight + 8;
    int textRight = width() - 2;
    if (m_row) {
        textRight = width() - 12;
        // The buttons take the place of the duration while hovered, and the text ends 8 pixels
        // before the first of them.
        if (m_hovering)
            textRight = m_hoverButtons[0]->x() - 8;
        else if (m_duration) {
            painter.setFont(V3Palette::caption());
            const QString text = formatElapsedTime(*m_duration);
            const int w = painter.fontMetrics().horizontalAdvance(text);
            painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
            painter.drawText(QRect(width() - 12 - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, text);
            textRight = width() - 12 - w - 8;
        }
    }
    QList<std::pair<QString, QColor>> badges;
    // Notes made of blanks alone count as none and get no badge.
    if (!capturetext::trimmed(m_information.notes).isEmpty())
        badges.append({QStringLiteral("note.text"), KitSystemColors::secondaryLabel().resolve(appearance)});
    if (m_information.reminder) {
        // Judged at the time of painting, so the bell changes to its due form with the first
        // repaint after the moment has passed.
        const bool due = *m_information.reminder <= QDateTime::currentDateTime();
        badges.append({due ? QStringLiteral("bell.badge.fill") : QStringLiteral("bell"),
                       due ? KitSystemColors::orange().resolve(appearance) : KitSystemColors::secondaryLabel().resolve(appearance)});
    }
    const QFont nameFont = KitFont::make(m_row ? 13 : 12.5, QFont::DemiBold);
    painter.setFont(nameFont);
    // Each badge takes 14 pixels, 12 for the symbol and 2 for the gap. The room comes off the name
    // before it is shortened, so two badges cost it 28 pixels instead of being pushed out by a
    // long name.
    const int badgeRoom = int(badges.size()) * 14;
    // A narrow tile could make this negative, hence the floor at zero.
    const int nameRoom = std::max(0, textRight - textLeft - badgeRoom);
    // Cut in the middle, because names of captures often differ at the end, which a cut there
    // would hide.
    const QString name = painter.fontMetrics().elidedText(baseName(m_item), Qt::ElideMiddle, nameRoom);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    const int nameHeight = painter.fontMetrics().height();
    painter.drawText(QRect(textLeft, textTop, nameRoom, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    int x = textLeft + painter.fontMetrics().horizontalAdvance(name) + 4;
    for (const auto& [symbol, color] : badges) {
        KitSymbols::paint(painter, QRectF(x, textTop, 12, nameHeight), symbol, 10, color);
        x += 14;
    }
    painter.setFont(V3Palette::caption());
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    painter.drawText(QRect(textLeft, textTop + nameHeight + 1, std::max(0, textRight - textLeft), painter.fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(caption(), Qt::ElideRight, std::max(0, textRight - textLeft)));
}

void CaptureItemTile::enterEvent(QEnterEvent*) { setHovering(true); }

// Moving onto one of the tile's own buttons sends the tile no leave event, as they are its
// children, so they stay shown while they are being used.
void CaptureItemTile::leaveEvent(QEvent*) { setHovering(false); }

void CaptureItemTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !inClickArea(event->position().toPoint())) {
        // The base class ignores the event, which passes it on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembered as the possible start of a drag; `mouseMoveEvent` measures the distance from
    // here.
    m_pressAt = event->position().toPoint();
    if (m_callbacks.select)
        m_callbacks.select(event->modifiers().testFlag(Qt::ControlModifier));
}

void CaptureItemTile::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    // Small movements of the hand during a click stay a click until they add up to the system's
    // drag distance.
    if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag runs, so one press starts one drag at most.
    m_pressAt.reset();
    // Other programs get the file's address, never its bytes: a recording may be gigabytes.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(m_item.path)});
    // The drag takes ownership of the data, and Qt deletes the drag itself when it is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (m_thumbnail)
        drag->setPixmap(QPixmap::fromImage(m_thumbnail->scaled(96, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
}

// Qt sends the second press of a double click here and not to `mousePressEvent`, so the capture is
// selected once, by the first press, and then opened.
void CaptureItemTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && inClickArea(event->position().toPoint()))
        edit();
}

void CaptureItemTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu();
    // `popup` returns at once while the menu is still open, so the menu has to delete itself on
    // closing; otherwise each request would leave one behind as a child of the tile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The places depend on the width, and in a row also on the height.
void CaptureItemTile::resizeEvent(QResizeEvent*) { placeButtons(); }

} // namespace talvorn
