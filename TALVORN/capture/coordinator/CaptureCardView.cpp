/*
 * Builds the card that offers the next steps for a fresh capture, a short notice with a close
 * button, and the countdown before a capture. The card's constructor adds tiles for the supplied
 * actions that suit the capture's kind, then asks for the thumbnail and, once that has answered,
 * for the recording's length. The preview holds neither: it reads both from the card whenever it
 * paints. Copy and Shelf report back through callbacks that first check that the card still
 * exists, then update its flags, its tiles and the one failure line they share.
 */
#include "TALVORN/capture/coordinator/CaptureCardView.h"

#include "TALVORN/capture/library/CaptureThumbnails.h"
#include "TALVORN/vocabulary/ElapsedTime.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>
#include <utility>

namespace talvorn {

namespace {

// A round symbol button on a dark disc (the card's close control) or a light one (the notice's).
class RoundButton final : public QAbstractButton {
public:
    // An invalid `disc` or `tint` means the colour follows the appearance and is looked up at each
    // paint; a valid one stays as given. The card passes fixed colours because its button lies
    // over a picture, the notice passes invalid ones.
    RoundButton(const QString& symbol, int side, QColor disc, QColor tint, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_disc(disc)
        , m_tint(tint) {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        V2PressStyle::apply(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_disc.isValid() ? m_disc : V3Palette::track().resolve(appearance));
        painter.drawEllipse(QRectF(rect()));
        // The symbol takes 0.45 of the button's width: 9.9 on a button of 22.
        KitSymbols::paint(painter, rect(), m_symbol, width() * 0.45,
                          m_tint.isValid() ? m_tint : KitSystemColors::secondaryLabel().resolve(appearance));
    }

private:
    QString m_symbol;
    QColor m_disc;
    QColor m_tint;
};

// One action of the card: its symbol over its title on the well colour.
class CardTile final : public QAbstractButton {
public:
    CardTile(const QString& symbol, const QString& title, bool destructive, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_destructive(destructive) {
        // Its name is its title: Qt tells a reader once when the title changes, where an accessible
        // name set beside it would be told again.
        setText(title);
        setMinimumHeight(42);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        V2PressStyle::apply(this);
    }
    // The button repaints by itself when its text changes; update() covers a new symbol under the
    // same title.
    void set(const QString& symbol, const QString& title) {
        m_symbol = symbol;
        setText(title);
        update();
    }
    // Room for a title it takes later ("Copied" after "Copy"), so the card's width holds it too.
    void makeRoomFor(const QString& title) { m_roomFor = title; }
    // Never narrower than its title in the desktop's text size: under a large one the card widens
    // rather than cutting "Delete" to "D…".
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(titleFont());
        const int side = qCeil(KitSymbols::sideForFont(13));
        // The width fits the wider of the present and the reserved title, plus 2. The height is
        // the symbol, a gap of 3, one line of text and 6 of padding: a symbol of 16 and a line of
        // 13 make 38, so the minimum of 42 applies.
        return {std::max(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(m_roomFor)) + 2,
                std::max(42, side + 3 + metrics.height() + 6)};
    }
    QSize sizeHint() const override { return minimumSizeHint().expandedTo({42, 46}); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Once the card has the keyboard, the arrows walk its tiles as Tab does.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            const int key = event->key();
            if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down) {
                // Right and Down go forward, Left and Up go back. Accepting the event keeps the
                // press from also reaching the card or its window. With Ctrl, Alt or Super held
                // the press takes the button's normal path.
                focusNextPrevChild(key == Qt::Key_Right || key == Qt::Key_Down);
                event->accept();
                return;
            }
        }
        QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        QColor well = V3Palette::track().resolve(appearance);
        well.setAlphaF(0.8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(well);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const QColor tint = (m_destructive ? KitSystemColors::red() : KitSystemColors::label()).resolve(appearance);
        const qreal side = KitSymbols::sideForFont(13);
        const QFont font = titleFont();
        const int titleHeight = QFontMetrics(font).height();
        // Centres the symbol, the gap and the title as one block. On a tile 46 high with a symbol
        // of 16 and a line of 13, the block starts at 7 and the title at 26.
        const qreal top = (height() - side - 3 - titleHeight) / 2;
        KitSymbols::paint(painter, QRectF(0, top, width(), side), m_symbol, side, tint);
        painter.setFont(font);
        painter.setPen(tint);
        painter.drawText(QRectF(0, top + side + 3, width(), titleHeight), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    static QFont titleFont() { return KitFont::make(10, QFont::Medium); }

    QString m_symbol;
    QString m_roomFor;
    bool m_destructive;
};

} // namespace

// The picture of the capture, fitted, with a spinner until it arrives and a recording's play mark and
// length; the file can be dragged from it.
class CaptureCardView::Preview final : public QWidget {
public:
    // Runs inside the card's own initialiser list, when other members of the card may not be set
    // up yet, so it must store the reference and read nothing through it.
    explicit Preview(CaptureCardView& card)
        : QWidget(&card)
        , m_card(card) {
        setFixedSize(previewSize);
        m_spin.setInterval(80);
        QObject::connect(&m_spin, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 80 ms make one turn in 0.96 seconds, and the modulo
            // keeps the angle between 0 and 330.
            m_angle = (m_angle + 30) % 360;
            update();
        });
        m_spin.start();
    }
    void stopSpinning() { m_spin.stop(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto appearance = KitEnvironment::appearance(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        // Everything painted after this is cut to the rounded shape, so a picture or badge cannot
        // show square corners.
        painter.setClipPath(shape);
        painter.fillRect(rect(), V3Palette::track().resolve(appearance));
        const CaptureItem& item = m_card.item();
        if (m_card.m_thumbnail) {
            const QRect room = rect().adjusted(4, 4, -4, -4);
            // Fits the whole picture inside a margin of 4, and enlarges a small one too. A picture
            // of 1600 by 1200 in a room of 200 by 120 becomes 160 by 120.
            const QSize fitted = m_card.m_thumbnail->size().scaled(room.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(room.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), *m_card.m_thumbnail);
        } else if (m_spin.isActive()) {
            // The small spinner stays while no picture could be made.
            painter.save();
            painter.translate(rect().center());
            painter.rotate(m_angle);
            const QColor tick = KitSystemColors::secondaryLabel().resolve(appearance);
            // Each tick is drawn straight up, from 5 to 9 above the centre, and the painter turns
            // 30 degrees before the next. Opacity climbs from 0.15 for the first tick to 1 for the
            // twelfth, which gives the fading tail.
            for (int i = 0; i < 12; ++i) {
                QColor shade = tick;
                shade.setAlphaF(0.15 + 0.85 * i / 11.0);
                painter.setPen(QPen(shade, 2, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(QPointF(0, -5), QPointF(0, -9));
                painter.rotate(30);
            }
            painter.restore();
        }
        if (item.kind == CaptureItem::Kind::video) {
            const QRect disc(rect().center() - QPoint(22, 22), QSize(44, 44));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 128));
            painter.drawEllipse(disc);
            KitSymbols::paint(painter, disc, QStringLiteral("play.fill"), 18, Qt::white);
            // Empty until the length is known, and it stays empty when none could be read; the
            // play mark then stands alone.
            if (m_card.m_duration) {
                painter.setFont(KitFont::make(11, QFont::DemiBold));
                const QString text = formatElapsedTime(*m_card.m_duration);
                const int textWidth = painter.fontMetrics().horizontalAdvance(text) + 12;
                // The badge sits 8 in from the right and bottom edges. The 12 added to the text's
                // width leaves 6 on each side, and the radius of 9 is half the height, so its ends
                // are round.
                const QRect badge(width() - 8 - textWidth, height() - 8 - 18, textWidth, 18);
                painter.setBrush(QColor(0, 0, 0, 153));
                painter.drawRoundedRect(badge, 9, 9);
                painter.setPen(Qt::white);
                painter.drawText(badge, Qt::AlignCenter, text);
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_pressAt = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A drag needs the left button down and a move of at least the desktop's drag distance, so
        // a slightly shaky click or double-click does not start one.
        if (!m_pressAt || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before exec(), which runs its own event loop until the drop, so one press starts
        // at most one drag.
        m_pressAt.reset();
        // The file's address only: other programs read the file themselves.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_card.item().path)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Copy is the one action offered, so a drop target is not invited to move the capture out
        // of its folder. The drag owns the mime data, and Qt disposes of the drag itself.
        drag->exec(Qt::CopyAction);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // A recording plays and the card stays; a picture opens in the editor, and the card goes.
        const bool picture = m_card.item().kind == CaptureItem::Kind::image;
        // A picture without an edit action falls back to open; a recording goes straight to open.
        // If the action picked is empty, the double-click does nothing and the card stays.
        const auto& act = picture && m_card.m_actions.edit ? m_card.m_actions.edit : m_card.m_actions.open;
        if (!act)
            return;
        act();
        if (picture && m_card.m_actions.close)
            m_card.m_actions.close();
    }

private:
    CaptureCardView& m_card;
    QTimer m_spin;
    int m_angle = 0;
    std::optional<QPoint> m_pressAt;
};

// The close button is a child of the preview, so it lies over the picture and moves with it. The
// order below matters: refreshTitle() needs the Copy tile, the fixed width needs the full set of
// tiles, and the thumbnail is requested once the widgets its answer touches exist.
CaptureCardView::CaptureCardView(const CaptureItem& item, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_actions(std::move(actions))
    , m_thumbnails(new CaptureThumbnails(this))
    , m_preview(new Preview(*this))
    , m_title(new KitText(QString(), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()))
    , m_copyFailure(new KitText(QString(), V3Palette::caption(), KitSystemColors::red()))
    , m_close(new RoundButton(QStringLiteral("xmark"), 22, QColor(0, 0, 0, 140), Qt::white, m_preview)) {
    setAttribute(Qt::WA_Hover);
    const bool picture = item.kind == CaptureItem::Kind::image;
    // Drops just the last suffix: "shot.2.png" is read out as "shot.2".
    const QString name = QFileInfo(item.path).completeBaseName();
    m_preview->setObjectName(QStringLiteral("captureCardPicture"));
    m_preview->setToolTip(QStringLiteral("Drag into any app, or double-click to %1").arg(picture ? QStringLiteral("edit") : QStringLiteral("play")));
    m_preview->setAccessibleName((picture ? QStringLiteral("Screenshot ") : QStringLiteral("Recording ")) + name);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    // 6 in from the preview's top and right edges, for a button 22 wide. eventFilter() repeats
    // this sum when the preview changes size.
    m_close->move(previewSize.width() - 6 - 22, 6);
    m_close->hide();
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    m_title->setObjectName(QStringLiteral("captureCardTitle"));
    // SI units count in thousands and one decimal is kept, so 1,500,000 bytes reads "1.5 MB" in an
    // English locale.
    auto* size = new KitText(QLocale().formattedDataSize(item.bytes, 1, QLocale::DataSizeSIFormat), V3Palette::caption(),
                             KitSystemColors::secondaryLabel());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(size);
    column->addLayout(titleRow);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(6);
    column->addLayout(tiles);

    addTile(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), "captureCardCopy", [this] { copy(); });
    // Taken right after the call, while Copy is the newest tile. This tile is made for both kinds,
    // so refreshTitle() can use it without a null check.
    m_copyTile = m_tiles.last();
    if (!picture && m_actions.open)
        addTile(QStringLiteral("play.fill"), QStringLiteral("Play"), "captureCardPlay", [this] {
            // Unlike a double-click on the preview, this tile also closes the card after starting
            // playback.
            m_actions.open();
            if (m_actions.close)
                m_actions.close();
        });
    // The trimmer takes the card's place itself.
    if (!picture && m_actions.trim)
        addTile(QStringLiteral("timeline.selection"), QStringLiteral("Trim"), "captureCardTrim", [this] { m_actions.trim(); });
    // Not tied to a kind: the caller decides by supplying the action. Like Trim, Pin and Text, the
    // tile does not close the card itself.
    if (m_actions.edit)
        addTile(QStringLiteral("pencil.tip.crop.circle"), QStringLiteral("Edit"), "captureCardEdit", [this] { m_actions.edit(); });
    if (picture && m_actions.pin)
        addTile(QStringLiteral("pin"), QStringLiteral("Pin"), "captureCardPin", [this] { m_actions.pin(); });
    // The reading card or a notice takes the card's place.
    if (picture && m_actions.text)
        addTile(QStringLiteral("text.viewfinder"), QStringLiteral("Text"), "captureCardText", [this] { m_actions.text(); });
    // The card stays: the capture goes on to the Shelf and may still be copied, edited or shown.
    if (m_actions.shelf) {
        addTile(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Shelf"), "captureCardShelf", [this] { keepOnShelf(); });
        // Stays unset when no shelf action was given, so code outside the shelf callback must
        // check it before use.
        m_shelfTile = m_tiles.last();
    }
    // Added even without a reveal action; pressing it then just closes the card.
    addTile(QStringLiteral("folder"), QStringLiteral("Show"), "captureCardShow", [this] {
        if (m_actions.reveal)
            m_actions.reveal();
        if (m_actions.close)
            m_actions.close();
    });
    if (m_actions.trash)
        addTile(QStringLiteral("trash"), QStringLiteral("Delete"), "captureCardDelete", [this] {
            m_actions.trash();
            if (m_actions.close)
                m_actions.close();
        }, true);
    // Must come before the widths are summed below, because the reserved title counts in the
    // tile's minimum size. Otherwise the row could be too narrow once the tile reads "Copied".
    static_cast<CardTile*>(m_copyTile)->makeRoomFor(QStringLiteral("Copied"));
    // Starts with the margins and the gaps between tiles: six tiles give 24 + 5 * 6 = 54. With
    // tiles of 50 each, the row then needs 354.
    int tilesWidth = column->contentsMargins().left() + column->contentsMargins().right()
                     + tiles->spacing() * int(m_tiles.size() - 1);
    for (QAbstractButton* tile : m_tiles) {
        tiles->addWidget(tile);
        tilesWidth += tile->minimumSizeHint().width();
    }
    // The usual width is a floor, and a row of wide tiles pushes the card past it. The height
    // stays free, so a failure message can add lines.
    setFixedWidth(std::max(width, tilesWidth));
    m_copyFailure->setObjectName(QStringLiteral("captureCardCopyFailure"));
    m_copyFailure->hide();
    column->addWidget(m_copyFailure);
    m_preview->installEventFilter(this);
    refreshTitle();

    // A ratio of zero or less would ask for a picture without size, so 2 stands in for it.
    const qreal scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2.0;
    m_thumbnails->thumbnail(item, previewSize, scale, this, [this](std::optional<QImage> image) {
        m_thumbnail = std::move(image);
        // An answer without a picture still ends a recording's spinner, since the play mark is
        // enough to show what it is.
        if (m_thumbnail || m_item.kind == CaptureItem::Kind::video)
            m_preview->stopSpinning();
        m_preview->update();
        // Asked for only after the thumbnail has answered, so the two requests follow one another.
        // It is made for pictures too, but the preview paints a length for recordings alone.
        CaptureThumbnails::movieDuration(m_item, this, [this](std::optional<double> seconds) {
            m_duration = seconds;
            m_preview->update();
        });
    });
}

// Tiles are laid out in the order of these calls. Each one made here is a CardTile, and the casts
// elsewhere rely on that; a tile of another class in m_tiles or its named pointers would break
// them.
QAbstractButton* CaptureCardView::addTile(const QString& symbol, const QString& title, const char* name,
                                          std::function<void()> action, bool destructive) {
    auto* tile = new CardTile(symbol, title, destructive, this);
    tile->setObjectName(QLatin1String(name));
    connect(tile, &QAbstractButton::clicked, this, std::move(action));
    m_tiles.append(tile);
    return tile;
}

QWidget* CaptureCardView::preview() const { return m_preview; }

// A recording's title does not change after a copy; its Copy tile alone shows the result.
QString CaptureCardView::title() const {
    if (m_item.kind == CaptureItem::Kind::video)
        return QStringLiteral("Recording saved");
    return m_copied ? QStringLiteral("Copied") : QStringLiteral("Screenshot saved");
}

void CaptureCardView::refreshTitle() {
    // The window keeps the name it arrived with: renamed "Copied" while it has the keys, it would tell a
    // reader the copy a second time.
    m_title->setText(title());
    // Symbol and title both come from m_copied, so whoever changes the flag must call this for the
    // tile to follow.
    static_cast<CardTile*>(m_copyTile)
        ->set(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
              m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
}

void CaptureCardView::copy() {
    // "Copied" only for a copy that reached the clipboard; a failed one reads "Copy" again.
    // The picture is read and decoded off the main thread, so the answer comes later; the card may be
    // gone by then.
    // The tile keeps its title until the answer: "Copied" turned back to "Copy" and again to "Copied"
    // would be told to a reader on it three times.
    showCopyFailure(QString());
    // Without a copy action the tile goes back to "Copy" and nothing is announced.
    if (!m_actions.copy) {
        m_copied = false;
        refreshTitle();
        return;
    }
    m_actions.copy([self = QPointer<CaptureCardView>(this)](std::expected<void, QString> copied) {
        if (!self)
            return;
        // Stores the new result and returns the old one. On the first successful copy wasCopied is
        // false, so the announcement learns that the tile's name changed; on a repeat it is true,
        // and the name was already "Copied".
        const bool wasCopied = std::exchange(self->m_copied, copied.has_value());
        self->showCopyFailure(copied ? QString() : copied.error());
        self->refreshTitle();
        // A reader on the Copy tile hears its new name; otherwise the card has no focus to tell it by.
        if (copied)
            KitAnnouncement::tellUnlessFocused(*self->m_copyTile, QStringLiteral("Copied"), !wasCopied);
        else
            KitAnnouncement::announce(self, copied.error());
    });
}

// Once the capture is kept, further presses do nothing. A failed attempt leaves m_onShelf false,
// so the tile can be pressed again.
void CaptureCardView::keepOnShelf() {
    if (!m_actions.shelf || m_onShelf)
        return;
    // Clears the shared line first, so an old copy failure is not taken for the answer to this
    // press.
    showCopyFailure(QString());
    m_actions.shelf([self = QPointer<CaptureCardView>(this)](std::expected<void, QString> kept) {
        if (!self)
            return;
        self->m_onShelf = kept.has_value();
        self->showCopyFailure(kept ? QString() : kept.error());
        if (self->m_onShelf)
            static_cast<CardTile*>(self->m_shelfTile)->set(QStringLiteral("checkmark"), QStringLiteral("Kept"));
        if (kept && self->m_shelfTile)
            KitAnnouncement::tellUnlessFocused(*self->m_shelfTile, QStringLiteral("Kept on the Shelf"));
        else if (!kept)
            KitAnnouncement::announce(self, kept.error());
    });
}

// isHidden() looks at the line's own flag, not at whether it is on the screen, so the message is
// reported even while the card itself is not shown.
QString CaptureCardView::copyFailure() const { return m_copyFailure->isHidden() ? QString() : m_copyFailure->text(); }

// An empty message clears the line and takes it out of the layout. Both copy and Shelf failures
// land here, and the later one replaces the earlier.
void CaptureCardView::showCopyFailure(const QString& message) {
    m_copyFailure->setText(message);
    m_copyFailure->setVisible(!message.isEmpty());
    m_copyFailure->setAccessibleName(message);
    // The panel around the card grows to the sentence's lines, so it is never cut.
    if (QWidget* window = this->window(); window != this)
        window->adjustSize();
}

void CaptureCardView::setHovering(bool hovering) {
    // Repeated reports of the same state stop here, so the `hovered` action hears of changes only.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_close->setVisible(hovering);
    if (m_actions.hovered)
        m_actions.hovered(hovering);
}

void CaptureCardView::enterEvent(QEnterEvent*) { setHovering(true); }

// Moving onto a tile or the close button is not a leave, because Qt counts child widgets as inside
// the card.
void CaptureCardView::leaveEvent(QEvent*) { setHovering(false); }

// Keeps the close button in its corner. The event is passed on to the base class and not
// swallowed, so the preview still handles its own resize.
bool CaptureCardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_preview && event->type() == QEvent::Resize)
        m_close->move(m_preview->width() - 6 - m_close->width(), 6);
    return QWidget::eventFilter(watched, event);
}

// The tone picks both symbol and colour: a green check mark for `done`, an orange warning triangle
// otherwise. `close` is copied into the click handler and may be empty, in which case the button
// does nothing.
CaptureNoticeView::CaptureNoticeView(const QString& text, std::function<void()> close, Tone tone, QWidget* parent)
    : QWidget(parent)
    , m_symbol(tone == Tone::done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill")) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(10);
    auto* icon = new SymbolTile(m_symbol, 16, tone == Tone::done ? KitSystemColors::green() : KitSystemColors::orange(), QSizeF(22, 22));
    auto* label = new KitText(text, V3Palette::body(), KitSystemColors::label());
    label->setObjectName(QStringLiteral("captureNoticeText"));
    // The text takes between 260 and 340, so a short notice keeps a steady width and a long one
    // does not stretch across the screen.
    label->setMinimumWidth(260);
    label->setMaximumWidth(340);
    auto* button = new RoundButton(QStringLiteral("xmark"), 22, QColor(), QColor());
    button->setToolTip(QStringLiteral("Close"));
    button->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    row->addWidget(button, 0, Qt::AlignTop);
    connect(button, &QAbstractButton::clicked, this, [close] {
        if (close)
            close();
    });
}

CaptureCountdownView::CaptureCountdownView(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(180, 150);
    setCursor(Qt::PointingHandCursor);
}

// The view has no timer of its own: its owner calls this for each second, and both the painted
// number and the name a reader hears follow.
void CaptureCountdownView::setRemaining(int seconds) {
    m_remaining = seconds;
    setAccessibleName(QStringLiteral("Capturing in %1 seconds").arg(seconds));
    update();
}

// The click merely sends a request; stopping the countdown is up to whoever is connected to the
// signal.
void CaptureCountdownView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit cancelRequested();
}

void CaptureCountdownView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto appearance = KitEnvironment::appearance(this);
    const QFont number = KitFont::make(64, QFont::Bold, KitFont::Design::rounded);
    const QFont hint = KitFont::make(11, QFont::Normal);
    const int numberHeight = QFontMetrics(number).height();
    const int hintHeight = QFontMetrics(hint).height();
    // Centres the number, a gap of 6 and the hint as one block. With line heights of 76 and 14 in
    // the view's 150, the number starts at 27 and the hint at 109.
    const int top = (height() - numberHeight - 6 - hintHeight) / 2;
    painter.setFont(number);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(QRect(0, top, width(), numberHeight), Qt::AlignCenter, QString::number(m_remaining));
    painter.setFont(hint);
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    painter.drawText(QRect(0, top + numberHeight + 6, width(), hintHeight), Qt::AlignCenter,
                     QStringLiteral("Click or press Esc to cancel"));
}

} // namespace talvorn
