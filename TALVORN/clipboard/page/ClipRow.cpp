/*
 * Shows one clipboard entry as a row and turns clicks and menu choices into ClipRowAction values
 * for the `act` callback; the entry itself is not changed here. The constructor builds the
 * widgets, then refreshDetail and refreshControls bring them in line with the state. The copied
 * flag decides the detail line and the check mark, while hovering or an open preview decides
 * whether the eye, More and trash buttons show. The More menu and the context menu share
 * fillRecordMenu, so their common items stay the same. The preview popover is a child of the row
 * and reports its end through `destroyed`.
 */
#include "TALVORN/clipboard/page/ClipRow.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/page/ClipboardPageColors.h"
#include "TALVORN/clipboard/sheets/ClipboardPicture.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"

#include "TALVORN/shortcuts/TextLength.h"
#include "platform/appearance/Appearance.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The row's background while the pointer is over it. One instance, built at first use, serves all
// rows.
const AdaptiveColor& hoverFill() {
    static const AdaptiveColor color{QColor(0xF5, 0xF4, 0xFA), QColor(0x33, 0x32, 0x38), QColor(0xEA, 0xE8, 0xF2),
                                     QColor(0x3C, 0x3B, 0x42)};
    return color;
}

// The disc behind the ellipsis of the More button.
const AdaptiveColor& controlFill() {
    static const AdaptiveColor color{QColor(0xF0, 0xEF, 0xF5), QColor(0x3A, 0x3A, 0x40), QColor(0xE4, 0xE3, 0xEA),
                                     QColor(0x46, 0x46, 0x4D)};
    return color;
}

// The switch has no default, so the compiler can warn when a kind is added. The return after it
// covers a value outside the enumeration.
QString kindSymbol(ClipboardKind kind) {
    switch (kind) {
    case ClipboardKind::text:
        return QStringLiteral("text.alignleft");
    case ClipboardKind::link:
        return QStringLiteral("link");
    case ClipboardKind::image:
        return QStringLiteral("photo");
    case ClipboardKind::files:
        return QStringLiteral("doc");
    }
    return QStringLiteral("doc");
}

// With no parent given, the icon belongs to whatever layout or widget takes it in. Its 48 by 36
// size matches the cropped thumbnail, so titles line up whichever of the two a row shows.
SymbolTile* kindIcon(ClipboardKind kind, QWidget* parent = nullptr) {
    auto* icon = new SymbolTile(kindSymbol(kind), 14, ClipboardPageColors::symbol(), QSizeF(48, 36), parent);
    icon->setBackground(SymbolTile::Shape::roundedRect, ClipboardPageColors::symbol().withOpacity(0.12), 8);
    return icon;
}

// A picture cropped to fill its frame, in a rounded outline.
class FilledPicture final : public QWidget {
public:
    // With `crop` the widget takes exactly the frame and the picture fills it; without, the widget
    // shrinks to the picture's proportions inside the frame.
    FilledPicture(QImage picture, QSize frame, qreal radius, bool crop, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
        , m_radius(radius)
        , m_crop(crop) {
        if (crop) {
            setFixedSize(frame);
        } else {
            // A 2000 by 1000 picture in a 520 by 400 frame gives 520 by 260; a small picture is
            // enlarged the same way. The lower bound matters for extreme shapes: 5000 by 2 would
            // round to a height of 0.
            setFixedSize(m_picture.size().scaled(frame, Qt::KeepAspectRatio).boundedTo(frame).expandedTo(QSize(1, 1)));
        }
        // The thumbnail gets no name of its own, since the copy button around it already carries
        // the entry's title.
        setAccessibleName(crop ? QString() : QStringLiteral("Image preview"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF bounds(rect());
        const QPainterPath shape = KitShapes::continuousRoundedRect(bounds, m_radius);
        painter.setClipPath(shape);
        // Expanding covers the frame and lets the excess fall outside the clip: a 100 by 100
        // picture in 48 by 36 is drawn at 48 by 48 from y -6, losing 6 pixels at the top and at
        // the bottom.
        QSizeF drawn = QSizeF(m_picture.size()).scaled(bounds.size(), m_crop ? Qt::KeepAspectRatioByExpanding
                                                                               : Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                          m_picture);
        if (m_crop) {
            // The outline is drawn without the clip, so the clip's edge doesn't trim it. The inset
            // of 0.25 is half the pen's width and keeps the whole stroke inside the widget.
            painter.setClipping(false);
            QColor line = KitSystemColors::separator().resolve(KitEnvironment::appearance(this));
            line.setAlphaF(line.alphaF() * 0.7f);
            painter.setPen(QPen(line, 0.5));
            painter.drawPath(KitShapes::continuousRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), m_radius));
        }
    }

private:
    QImage m_picture;
    qreal m_radius;
    bool m_crop;
};

// Only images need loading; other kinds get their icon at once. ClipboardPicture is handed two
// builders, one that takes the loaded image and one that needs none and gives the photo icon.
QWidget* thumbnail(const ClipboardEntry& entry) {
    const ClipboardImage* image = entry.payload.asImage();
    if (!image)
        return kindIcon(entry.payload.kind());
    auto* picture = new ClipboardPicture(
        *image, true,
        [](const QImage& loaded, QWidget* parent) -> QWidget* {
            return new FilledPicture(loaded, QSize(48, 36), 8, true, parent);
        },
        [](QWidget* parent) -> QWidget* { return kindIcon(ClipboardKind::image, parent); });
    // Fixed here as well, so the row's layout doesn't depend on which of the two widgets is
    // inside.
    picture->setFixedSize(48, 36);
    return picture;
}

// A `maxLines` of 0 leaves the height free. The fixed width is what makes wrapping, and so the
// height, predictable.
QLabel* plainLabel(const QString& text, int width, int maxLines) {
    auto* label = new QLabel;
    // Copied text is never markup, whatever it looks like.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setFont(KitFont::make(13, QFont::Normal));
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Measured with the label's own font, so the font has to be set before this line. Text beyond
    // the cap is cut off, not scrolled.
    if (maxLines > 0)
        label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines);
    label->setText(text);
    return label;
}

// The content of the preview popover.
QWidget* previewContent(const ClipboardEntry& entry) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    if (const QString* text = entry.payload.asText()) {
        // Cutting the text first spares the label from laying out a huge copy of which at most 24
        // lines can show. The 3000 are UTF-16 units, not characters as a reader counts them.
        auto* label = plainLabel(text->left(3000), 420, 24);
        label->setObjectName(QStringLiteral("previewText"));
        column->addWidget(label);
    } else if (const QUrl* link = entry.payload.asLink()) {
        // Fully encoded, so spaces and non-ASCII letters appear as the escapes the address really
        // contains. No line limit: a long link shows whole.
        column->addWidget(plainLabel(link->toString(QUrl::FullyEncoded), 380, 0));
    } else if (const ClipboardImage* image = entry.payload.asImage()) {
        // Uses the uncropped form, up to 520 by 400. The builder without an image gives an empty
        // widget here, not the icon.
        column->addWidget(new ClipboardPicture(
            *image, false,
            [](const QImage& loaded, QWidget* parent) -> QWidget* {
                return new FilledPicture(loaded, QSize(520, 400), 10, false, parent);
            },
            [](QWidget* parent) -> QWidget* { return new QWidget(parent); }));
    } else if (const ClipboardPayload::Files* files = entry.payload.asFiles()) {
        for (const ShelfFileReference& reference : *files) {
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            row->addWidget(new SymbolTile(QStringLiteral("doc"), 12, KitSystemColors::secondaryLabel(), QSizeF(16, 16)));
            // Takes the last part of the stored path, "b.txt" for "/a/b.txt", without looking at
            // the disk, so a file that was moved or deleted still gets its line.
            auto* name = new KitText(QFileInfo(reference.lastKnownPath).fileName(), KitFont::make(13, QFont::Normal),
                                     KitSystemColors::label());
            name->setMaxLines(1);
            row->addWidget(name, 1);
            line->setFixedWidth(320);
            column->addWidget(line);
        }
    }
    return content;
}

// The copy area: the whole width up to the hover controls reacts to clicks.
class CopyArea final : public QAbstractButton {
public:
    explicit CopyArea(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Copy"));
    }
    // Follows the layout of thumbnail and texts that the row's constructor puts inside. Without a
    // layout it returns an invalid size, which Qt reads as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves this pure virtual, so it must exist. It stays empty because the child
    // widgets draw the content and the row draws the hover fill.
    void paintEvent(QPaintEvent*) override {}
};

// The favorite star: filled orange when on.
class StarButton final : public QAbstractButton {
public:
    // The state is fixed at construction: a click doesn't flip the star, it only leads to the
    // row's star action. Showing the new state takes a new button.
    StarButton(bool on, QWidget* parent)
        : QAbstractButton(parent)
        , m_on(on) {
        const QString help = on ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
        setToolTip(help);
        setAccessibleName(help);
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        KitSymbols::paint(painter, QRectF(rect()), m_on ? QStringLiteral("star.fill") : QStringLiteral("star"),
                          KitSymbols::sideForFont(15),
                          (m_on ? KitSystemColors::orange() : KitSystemColors::tertiaryLabel()).resolve(appearance));
    }

private:
    bool m_on;
};

// The round "More" button with its menu.
class MoreButton final : public QAbstractButton {
public:
    explicit MoreButton(QWidget* parent)
        : QAbstractButton(parent) {
        setToolTip(QStringLiteral("More"));
        setAccessibleName(QStringLiteral("More"));
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        painter.setPen(Qt::NoPen);
        // The disc goes first, as the ellipsis is painted over it.
        painter.setBrush(controlFill().resolve(appearance));
        painter.drawEllipse(QRectF(rect()));
        KitSymbols::paint(painter, QRectF(rect()), QStringLiteral("ellipsis"), KitSymbols::sideForFont(13),
                          KitSystemColors::secondaryLabel().resolve(appearance));
    }
};

} // namespace

// `act` is called without a check, so it must hold a callable. The age in the detail line is
// measured against `now` as passed in, not against a clock read here.
ClipRow::ClipRow(ClipboardEntry entry, bool copied, QList<ClipboardCollection> collections, HandOffs handOffs,
                 double now, Act act, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_copied(copied)
    , m_collections(std::move(collections))
    , m_handOffs(handOffs)
    , m_now(now)
    , m_act(std::move(act)) {
    setObjectName(QStringLiteral("clipRow"));
    // Makes Qt repaint the row when the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    m_copyButton = new CopyArea(this);
    m_copyButton->setAccessibleName(QStringLiteral("Copy ") + m_entry.title);
    auto* copyRow = new QHBoxLayout(m_copyButton);
    copyRow->setContentsMargins(0, 0, 0, 0);
    copyRow->setSpacing(12);
    QWidget* thumb = thumbnail(m_entry);
    // Lets clicks fall through to the copy button underneath; otherwise the thumbnail would be a
    // dead spot in the copy area. The texts and the check mark need the same.
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    copyRow->addWidget(thumb);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new KitText(m_entry.displayTitle(), KitFont::make(14, QFont::Medium), KitSystemColors::label());
    m_title->setMaxLines(1);
    m_detail = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_detail->setMaxLines(1);
    // The casts give both pointers one type, without which the braced list would not compile.
    for (QWidget* text : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_detail)}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    copyRow->addLayout(texts, 1);
    copyRow->addSpacing(8);
    m_check = new SymbolTile(QStringLiteral("checkmark.circle.fill"), 15, KitSystemColors::green(), QSizeF(20, 20));
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    copyRow->addWidget(m_check);
    connect(m_copyButton, &QAbstractButton::clicked, this, [this] { m_act({ClipRowAction::Kind::copy, {}}); });
    // The only stretching item, so it takes the room the hidden controls give up and shrinks when
    // they appear. The star is never hidden and keeps its place.
    row->addWidget(m_copyButton, 1);

    m_eye = new V3IconButton(QStringLiteral("eye"), QStringLiteral("Preview"), KitSystemColors::secondaryLabel(), this);
    connect(m_eye, &QAbstractButton::clicked, this, &ClipRow::preview);
    row->addWidget(m_eye);
    m_more = new MoreButton(this);
    // popup() returns at once, unlike exec(), so the menu has to outlive this handler; moreMenu
    // keeps it as a child of the row. It opens at the button's lower left corner.
    connect(m_more, &QAbstractButton::clicked, this,
            [this] { moreMenu().popup(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    row->addWidget(m_more);
    m_trash = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Delete"), KitSystemColors::red(), this);
    connect(m_trash, &QAbstractButton::clicked, this, [this] { m_act({ClipRowAction::Kind::remove, {}}); });
    row->addWidget(m_trash);
    m_star = new StarButton(m_entry.isFavorite(), this);
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_act({ClipRowAction::Kind::star, {}}); });
    row->addWidget(m_star);

    // Both calls use the labels and buttons made above, so they must stay at the end of the
    // constructor.
    refreshDetail();
    refreshControls();
}

ClipRow::~ClipRow() {
    // The popover is a child: it must not report its end to a row that is half gone.
    if (m_preview)
        disconnect(m_preview, nullptr, this, nullptr);
}

// Qt menus read "&" in a title as the mark of a shortcut letter, so a collection named "R&D" would
// appear without it. Collection names go through here before they become titles.
QString ClipRow::escapedForMenu(const QString& text) {
    return KitActionText::literal(text);
}

// Joins up to three parts: a measure that depends on the kind, the name from the entry's context
// if it has one, and the age. A text "abc" without context gives "3 characters" and then the age.
QString ClipRow::detailText(const ClipboardEntry& entry, double now) {
    QStringList parts;
    if (const QString* text = entry.payload.asText()) {
        // Counted as a reader would, not with size(), which gives 2 UTF-16 units for a single
        // emoji.
        const qsizetype count = userPerceivedLength(*text);
        parts << (count == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(count));
    } else if (const QUrl* link = entry.payload.asLink()) {
        // Some links have no host, "mailto:" ones for example, and would leave this part blank.
        parts << (link->host().isEmpty() ? QStringLiteral("Link") : link->host());
    } else if (const ClipboardImage* image = entry.payload.asImage()) {
        parts << QStringLiteral("%1 × %2").arg(image->width).arg(image->height);
    } else if (const ClipboardPayload::Files* files = entry.payload.asFiles()) {
        parts << (files->size() == 1 ? QStringLiteral("File") : QStringLiteral("%1 files").arg(files->size()));
    }
    if (entry.context)
        parts << entry.context->shownName();
    // Entry times are on ClipboardDate's own scale, so they are turned into Unix seconds and then
    // milliseconds: 1.5 Unix seconds become 1500. `now` must be on the same scale, as it goes
    // through the same steps.
    const auto date = [](double seconds) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ClipboardDate::toUnix(seconds) * 1000.0));
    };
    parts << CleanPastePageV2::relativeTime(date(entry.createdAt), date(now));
    return parts.join(QStringLiteral(" · "));
}

// Static, so it needs no row. The entry and the collections are read only while filling: a filled
// menu doesn't follow later changes to them.
void ClipRow::fillRecordMenu(QMenu& menu, const ClipboardEntry& entry, const QList<ClipboardCollection>& collections,
                             HandOffs handOffs, const Act& act) {
    // The handler holds its own copies of `act` and the action, because it runs long after this
    // function has returned. With the menu as context object, the connections end when the menu is
    // destroyed.
    const auto add = [&menu, act](QMenu& into, const QString& title, ClipRowAction action) {
        QAction* item = into.addAction(title);
        QObject::connect(item, &QAction::triggered, &menu, [act, action] { act(action); });
        return item;
    };
    // Removal is offered for a favorite however many collections there are. Adding sends the same
    // star action, so the receiver has to tell the direction from the entry's state.
    if (entry.isFavorite())
        add(menu, QStringLiteral("Remove from Favorites"), {ClipRowAction::Kind::star, {}});
    // With two or more collections the submenu replaces the plain add item. With three, a favorite
    // gets both Remove and "Keep in", and any other entry only "Keep in"; with one, each gets just
    // its star item.
    if (collections.size() < 2) {
        if (!entry.isFavorite())
            add(menu, QStringLiteral("Add to Favorites"), {ClipRowAction::Kind::star, {}});
    } else {
        QMenu* keep = menu.addMenu(QStringLiteral("Keep in"));
        for (const ClipboardCollection& collection : collections)
            add(*keep, escapedForMenu(collection.name), ClipRowAction::keep(collection.id));
    }
    // An image never gets the shelf item, even when reading text is unavailable: the shelf test
    // belongs to the other kinds alone.
    if (entry.payload.kind() == ClipboardKind::image) {
        if (handOffs.readText)
            add(menu, QStringLiteral("Read Text from Image…"), {ClipRowAction::Kind::readText, {}});
    } else if (handOffs.shelf) {
        add(menu, QStringLiteral("Add to Shelf…"), {ClipRowAction::Kind::shelf, {}});
    }
    menu.addSeparator();
    QAction* remove = add(menu, QStringLiteral("Delete"), {ClipRowAction::Kind::remove, {}});
    remove->setObjectName(QStringLiteral("destructive"));
}

// Filled at the first click and reused after that, so rows whose menu is never opened don't pay
// for one. The row owns it.
QMenu& ClipRow::moreMenu() {
    if (!m_moreMenu) {
        m_moreMenu = new QMenu(this);
        fillRecordMenu(*m_moreMenu, m_entry, m_collections, m_handOffs, m_act);
    }
    return *m_moreMenu;
}

// Builds a new menu for each request. It deletes itself on closing; without that, each right click
// would leave one more child on the row until the row goes.
QMenu* ClipRow::makeContextMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this,
            [this] { m_act({ClipRowAction::Kind::copy, {}}); });
    connect(menu->addAction(QStringLiteral("Preview")), &QAction::triggered, this, &ClipRow::preview);
    menu->addSeparator();
    fillRecordMenu(*menu, m_entry, m_collections, m_handOffs, m_act);
    return menu;
}

// Touches only the detail line and the check mark; passing false brings the measure and age back.
void ClipRow::setCopied(bool copied) {
    if (copied == m_copied)
        return;
    m_copied = copied;
    refreshDetail();
}

void ClipRow::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    refreshControls();
    // The hover fill is drawn in paintEvent from m_hovering, so a change of state needs a repaint.
    update();
}

// Reached from the eye button and from the context menu. The open popover doubles as the guard: a
// second request does nothing while one is up.
void ClipRow::preview() {
    if (m_preview)
        return;
    // A Qt::Popup window closes on a click outside it, and delete-on-close then leads to the
    // `destroyed` handler below.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(previewContent(m_entry));
    m_preview = popup;
    // While the popover is up, the pointer can leave the row unseen or come back to it, so the
    // handler asks for its position afresh. refreshControls hides the buttons only if m_preview
    // reads as null by then.
    connect(popup, &QObject::destroyed, this, [this] {
        // The controls go with the pointer once the popover is closed.
        m_hovering = underMouse();
        refreshControls();
    });
    // Brings the controls up even when the preview came from the context menu and the pointer
    // isn't over the row.
    refreshControls();
    // The size must be settled before the move, which is worked out from it. With the eye's top
    // centre at (500, 400), a 300 by 200 popover goes to (350, 196): centred, with a gap of 4
    // above the button.
    popup->adjustSize();
    const QPoint anchor = m_eye->mapToGlobal(QPoint(m_eye->width() / 2, 0));
    popup->move(anchor - QPoint(popup->width() / 2, popup->height() + 4));
    popup->show();
}

void ClipRow::refreshControls() {
    // An open preview holds the controls in place, since the pointer has usually left the row for
    // the popover.
    const bool shown = m_hovering || m_preview;
    m_eye->setVisible(shown);
    m_more->setVisible(shown);
    m_trash->setVisible(shown);
}

// Text and colour change together in both branches, so going back from the copied state leaves no
// green behind.
void ClipRow::refreshDetail() {
    if (m_copied) {
        m_detail->setText(QStringLiteral("Copied. Paste it anywhere"));
        m_detail->setColor(KitSystemColors::green());
    } else {
        m_detail->setText(detailText(m_entry, m_now));
        m_detail->setColor(KitSystemColors::secondaryLabel());
    }
    m_check->setVisible(m_copied);
}

void ClipRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void ClipRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// Paints only the hover fill; the child widgets draw themselves on top of it. Without hovering the
// row stays transparent to its parent's background.
void ClipRow::paintEvent(QPaintEvent*) {
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 12),
                     hoverFill().resolve(KitEnvironment::appearance(this)));
}

void ClipRow::contextMenuEvent(QContextMenuEvent* event) {
    // Returns while the menu is still open; the menu frees itself on closing, so no pointer is
    // kept.
    makeContextMenu()->popup(event->globalPos());
}

} // namespace talvorn
