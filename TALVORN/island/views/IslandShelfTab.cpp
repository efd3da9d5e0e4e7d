/*
 * Shows the Shelf's entries as draggable chips and takes dropped URLs. Entries come in through
 * setEntries, which makes the chips and the count line anew and switches between the row and the
 * empty state. Clicks, removals and drops only call out through the Actions functions, so the
 * chips change when setEntries is called again, not before. The drag events keep a highlight flag,
 * and paintEvent draws the empty state or the row's outline from it on the tab itself.
 */
#include "TALVORN/island/views/IslandShelfTab.h"

#include "TALVORN/island/views/IslandChipRow.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The small round button in a chip's corner.
class ShelfChipClose final : public QAbstractButton {
public:
    // Being a child of the chip, it receives its own presses, so removing an item does not also
    // open or copy it.
    explicit ShelfChipClose(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Remove from the Shelf"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(islandWhite(isDown() ? 0.4 : 0.25));
        painter.drawEllipse(QRectF(rect()));
        KitSymbols::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4), QStringLiteral("xmark"), 8, Qt::white);
    }
};

// The island's adaptive blue on its dark glass.
QColor shelfBlue() { return islandBlue(); }

} // namespace

IslandShelfChip::IslandShelfChip(IslandShelfEntry entry, QWidget* parent)
    : QAbstractButton(parent)
    , m_entry(std::move(entry))
    , m_close(new ShelfChipClose(this)) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    switch (m_entry.kind) {
    case IslandShelfEntry::Kind::text:
        setToolTip(m_entry.text);
        break;
    case IslandShelfEntry::Kind::link:
        setToolTip(m_entry.link.toString());
        break;
    case IslandShelfEntry::Kind::file:
        setToolTip(m_entry.path);
        break;
    }
    setAccessibleName(m_entry.title);
    m_close->setAccessibleName(QStringLiteral("Remove %1 from the Shelf").arg(m_entry.title));
    // Both fixed sizes are set by now, so width() can be relied on: 88 - 16 - 5 puts the button at
    // x 67, five points in from the top and right edges.
    m_close->move(width() - m_close->width() - 5, 5);
    m_close->hide();
}

// The caller owns the result; mouseMoveEvent hands it on to the QDrag. A link goes out both as a
// URL and as plain text, so a target that reads only text can take it too.
QMimeData* IslandShelfChip::dragData(const IslandShelfEntry& entry) {
    auto* data = new QMimeData;
    switch (entry.kind) {
    case IslandShelfEntry::Kind::text:
        data->setText(entry.text);
        break;
    case IslandShelfEntry::Kind::link:
        data->setUrls({entry.link});
        data->setText(entry.link.toString());
        break;
    case IslandShelfEntry::Kind::file:
        // A file that is gone carries nothing.
        if (QFileInfo::exists(entry.path))
            data->setUrls({QUrl::fromLocalFile(entry.path)});
        break;
    }
    return data;
}

// Moving onto the close button sends the chip no leave event, because the button is its child; so
// the button stays up while the pointer is on it.
void IslandShelfChip::setHovering(bool hovering) {
    m_hovering = hovering;
    m_close->setVisible(hovering);
    update();
}

void IslandShelfChip::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void IslandShelfChip::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void IslandShelfChip::mousePressEvent(QMouseEvent* event) {
    m_pressedAt = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void IslandShelfChip::mouseMoveEvent(QMouseEvent* event) {
    // Until the pointer has gone far enough the move is left to the button. The distance is the
    // sum of both directions: with a start distance of 10, 6 across and 5 down already begin a
    // drag.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // A drag is no click.
    setDown(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(m_entry));
    drag->setPixmap(grab().scaled(48, 54, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Copy and link are offered but not move, and the result is not read: dragging out leaves the
    // item on the Shelf. exec returns only when the drag has ended, with other events handled
    // meanwhile, so keep it last: nothing of the chip is used after it.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

// Presses in the cut-off corners do not count. The radius of 12 must stay equal to the one
// paintEvent gives the card.
bool IslandShelfChip::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    return shape.contains(QPointF(position));
}

void IslandShelfChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIslandCard(painter, QRectF(rect()), m_hovering ? 0.12 : 0.06, 12);
    // On a chip 88 by 100 the square starts at x 22 and y 8 and ends at y 52; the title then runs
    // from 57 to 85.
    const QRectF thumbnail(double(width() - 44) / 2, 8, 44, 44);
    if (m_entry.kind == IslandShelfEntry::Kind::file) {
        // The icon is looked up from the stored path at each paint; the chip keeps no copy.
        const QIcon icon = QFileIconProvider().icon(QFileInfo(m_entry.path));
        icon.paint(&painter, thumbnail.toRect());
    } else {
        const QRectF tile = thumbnail.adjusted(2, 2, -2, -2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(islandWhite(0.08));
        painter.drawRoundedRect(tile, 10, 10);
        const bool link = m_entry.kind == IslandShelfEntry::Kind::link;
        // The 40 point tile less 11 on each side leaves 18, the symbol size passed along.
        KitSymbols::paint(painter, tile.adjusted(11, 11, -11, -11), link ? QStringLiteral("link") : QStringLiteral("text.alignleft"),
                          18, link ? shelfBlue() : islandWhite(0.8));
    }
    painter.setFont(islandFont(font(), 10.5, QFont::Medium));
    painter.setPen(islandWhite(0.85));
    // Plain text, never markup; two lines at most.
    painter.drawText(QRectF(6, thumbnail.bottom() + 5, width() - 12, 28),
                     int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere), m_entry.title);
}

IslandShelfTab::IslandShelfTab(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions)) {
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The empty state draws itself in paintEvent; this holds its place.
    m_empty = new QWidget;
    m_empty->setFixedHeight(112);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_empty);

    const IslandChipRow chips = makeIslandChipRow(0);
    m_scroll = chips.scroll;
    m_row = chips.row;
    column->addWidget(m_scroll);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(8);
    m_count = new QLabel;
    m_count->setFont(islandFont(font(), 11));
    m_count->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 128);"));
    auto* open = new QPushButton(QStringLiteral("Open Shelf"));
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setFont(islandFont(font(), 11, QFont::DemiBold));
    open->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 2px 4px; }")
                            .arg(shelfBlue().name()));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openShelf)
            m_actions.openShelf();
    });
    m_open = open;
    footer->addWidget(m_count);
    footer->addStretch(1);
    footer->addWidget(m_open);
    column->addLayout(footer);
    // Starting through setEntries puts visibility, count line and trailing stretch in place before
    // the first real entries come.
    setEntries({});
}

QString IslandShelfTab::countLine(qsizetype items) {
    if (items == 0)
        return QStringLiteral("The Shelf is empty");
    if (items == 1)
        return QStringLiteral("1 item · drag it out, or click to open");
    return QStringLiteral("%1 items · drag them out, or click to open").arg(items);
}

QString IslandShelfTab::countLine() const { return m_count->text(); }

void IslandShelfTab::setEntries(const QList<IslandShelfEntry>& entries) {
    m_entries = entries;
    const bool any = !entries.isEmpty();
    // Exactly one of the two is shown, and paintEvent picks what to draw by asking whether the row
    // is visible.
    m_empty->setVisible(!any);
    m_scroll->setVisible(any);
    // Counts the whole Shelf, not the chips: 45 entries read "45 items" over 40 chips.
    m_count->setText(countLine(entries.size()));
    // The tab keeps nothing of its own: the row is made again from what the Shelf holds now.
    for (QWidget* each : std::as_const(m_chips))
        discardLater(each);
    m_chips.clear();
    // Deleting a layout item does not delete its widget; the chips were dealt with above. The loop
    // also takes out the stretch added last time, which would otherwise stay in front of the new
    // chips.
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    for (const IslandShelfEntry& entry : entries.mid(0, chipLimit)) {
        auto* chip = new IslandShelfChip(entry);
        // The lambda holds its own copy of the entry, so it does not depend on m_entries, which
        // the next call replaces.
        connect(chip, &QAbstractButton::clicked, this, [this, entry] {
            const auto& action = entry.kind == IslandShelfEntry::Kind::file ? m_actions.open : m_actions.copy;
            if (action)
                action(entry);
        });
        connect(chip->closeButton(), &QAbstractButton::clicked, this, [this, entry] {
            if (m_actions.remove)
                m_actions.remove(entry);
        });
        m_chips.append(chip);
        m_row->addWidget(chip);
    }
    // Takes up the spare width, so a few chips stay together at the left.
    m_row->addStretch(1);
    update();
}

// The result tells dropEvent whether to accept. Data with URLs counts as taken even when no `keep`
// function was given; plain text alone is refused.
bool IslandShelfTab::drop(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty())
        return false;
    if (m_actions.keep)
        m_actions.keep(urls);
    return true;
}

void IslandShelfTab::setTargeted(bool targeted) {
    if (std::exchange(m_targeted, targeted) != targeted)
        update();
}

void IslandShelfTab::dragEnterEvent(QDragEnterEvent* event) {
    // Returning without accepting turns the drag away: no highlight comes on, and Qt sends the tab
    // no moves or drop for it.
    if (!event->mimeData()->hasUrls())
        return;
    setTargeted(true);
    event->acceptProposedAction();
}

// Accepted at every move too: a drop comes only to a target that took the last move.
void IslandShelfTab::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
}

void IslandShelfTab::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

// A drop arrives in place of a leave event, so the highlight has to be cleared here as well,
// whether or not the data is taken.
void IslandShelfTab::dropEvent(QDropEvent* event) {
    setTargeted(false);
    if (drop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void IslandShelfTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the row showing, the chips are widgets that paint themselves after the tab, so only the
    // outline for a drag is left to draw.
    if (m_scroll->isVisible()) {
        if (!m_targeted)
            return;
        painter.setPen(QPen(shelfBlue(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so moving in by half the 1.5 pen keeps the outline
        // whole inside the row; the empty state's border does the same.
        painter.drawRoundedRect(QRectF(m_scroll->geometry()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
        return;
    }
    const QRectF area = QRectF(m_empty->geometry());
    QPen border(m_targeted ? shelfBlue() : islandWhite(0.2), 1.5);
    // Dash lengths are counted in pen widths, so dividing by 1.5 gives dashes of 6 points and gaps
    // of 5.
    border.setDashPattern({6 / 1.5, 5 / 1.5});
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
    // Down the 112 points of the placeholder: symbol from 22 to 50, first line from 56 to 74,
    // second from 76 to 92, which leaves 20 below. Changing its fixed height means changing these
    // offsets too.
    const QRectF symbol(area.center().x() - 14, area.top() + 22, 28, 28);
    KitSymbols::paint(painter, symbol, QStringLiteral("tray.and.arrow.down.fill"), 22,
                      m_targeted ? shelfBlue() : islandWhite(0.5));
    painter.setFont(islandFont(font(), 12.5, QFont::Medium));
    painter.setPen(islandWhite(0.8));
    painter.drawText(QRectF(area.left(), symbol.bottom() + 6, area.width(), 18), int(Qt::AlignCenter),
                     QStringLiteral("Drop files here to keep them for later"));
    painter.setFont(islandFont(font(), 11));
    painter.setPen(islandWhite(0.5));
    painter.drawText(QRectF(area.left(), symbol.bottom() + 26, area.width(), 16), int(Qt::AlignCenter),
                     QStringLiteral("Drag them out again into any app, or share them."));
}

} // namespace talvorn
