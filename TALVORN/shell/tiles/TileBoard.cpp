/*
 * Places the owner's tiles on a grid and, while editing, turns clicks and drags into new lists.
 * setTiles and setEditing lead to rebuild, which replaces every cell; a cell's frame then
 * positions the view and the editing controls each time it is resized. Buttons and drops compute a
 * list with the static functions removing, moving and dropping and pass it to m_change. The board
 * leaves m_tiles alone at that point, so a change becomes visible when the owner calls setTiles. A
 * drag carries the tile's name as text, which drop turns back into a tile.
 */
#include "TALVORN/shell/tiles/TileBoard.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shell/tiles/TileSymbolButton.h"
#include "platform/appearance/Appearance.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QPainter>

namespace talvorn {

namespace {

// One placed tile while editing: it takes the pointer instead of the tile, starts a drag, accepts drops
// and draws the dashed drop outline over the tile. The board owns the logic; the cell only reports.
class EditingCell final : public QWidget {
public:
    EditingCell(TileBoard& board, ControlTile tile, QWidget* parent)
        : QWidget(parent)
        , m_board(board)
        , m_tile(tile) {
        setAcceptDrops(true);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        const bool target = m_board.dropTarget() == m_tile;
        const QColor accent = KitSystemColors::accent().resolve(appearance);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = target ? 2.5 : 1.5;
        // The pen straddles its path, so the outline steps in by half its width to keep the whole
        // stroke inside the widget.
        const QRectF outline = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const QPainterPath shape = KitShapes::continuousRoundedRect(outline, 18);
        if (target) {
            QColor fill = accent;
            fill.setAlphaF(0.12);
            painter.fillPath(shape, fill);
        }
        QColor stroke = accent;
        stroke.setAlphaF(target ? 0.9 : 0.45);
        QPen pen(stroke, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt counts dashes in pen widths. Dividing by the width keeps dashes 5 and gaps 4 units
        // long for both pens: at width 2.5 the pattern is 2 and 1.6.
        pen.setDashPattern({5 / width, 4 / width});
        painter.setPen(pen);
        painter.drawPath(shape);
    }
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A press that wanders less than the system's drag distance stays a press, so a slightly
        // unsteady click does not start a drag.
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
            return;
        startDrag(this, m_tile);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasText())
            return;
        // Qt delivers the drop only to a widget that accepted the enter. Any text is let in here;
        // whether it names a tile is decided in TileBoard::drop.
        event->acceptProposedAction();
        m_board.dragEntered(m_tile);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { m_board.dragLeft(m_tile); }
    void dropEvent(QDropEvent* event) override {
        // Taken over by the owner's new list; the drop finishes before this cell goes.
        if (m_board.drop(event->mimeData()->text(), m_tile))
            event->acceptProposedAction();
        else
            event->ignore();
    }

public:
    // A drag of the tile's name, shown as its title on a capsule.
    static void startDrag(QWidget* source, ControlTile tile) {
        auto* data = new QMimeData;
        // The payload is the name, not the title, because the receiving board reads it back with
        // controlTileFromName.
        data->setText(controlTileName(tile));
        auto* drag = new QDrag(source);
        drag->setMimeData(data);
        const QFont font = KitFont::make(13, QFont::DemiBold);
        const QString title = controlTileTitle(tile);
        const QSize size(QFontMetrics(font).horizontalAdvance(title) + 24, QFontMetrics(font).height() + 12);
        // The pixmap is sized in device pixels and then told its ratio, so the painting below
        // works in logical units. A label of 104 by 28 on a screen with ratio 2 gets 208 by 56
        // pixels and stays sharp.
        QPixmap label(size * source->devicePixelRatioF());
        label.setDevicePixelRatio(source->devicePixelRatioF());
        label.fill(Qt::transparent);
        {
            const bool dark = KitEnvironment::appearance(source).colorScheme == platform::ColorScheme::dark;
            // The painter lives in its own block so that it has finished with the label before the
            // drag receives it.
            QPainter painter(&label);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(
                KitShapes::continuousRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2.0),
                dark ? QColor(0x2A2A2E) : QColor(Qt::white));
            painter.setFont(font);
            painter.setPen(dark ? Qt::white : Qt::black);
            painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, title);
        }
        drag->setPixmap(label);
        // This call returns when the drag has ended, so the target's drop, and any rebuild it
        // causes, runs inside it.
        drag->exec(Qt::MoveAction);
    }

private:
    TileBoard& m_board;
    ControlTile m_tile;
    QPoint m_pressed;
};

// The handle starts the same drag as the cell.
class DragHandle final : public TileSymbolButton {
public:
    DragHandle(ControlTile tile, bool compact, QWidget* parent)
        : TileSymbolButton(QStringLiteral("line.3.horizontal"), compact ? 11 : 13, V3Palette::white(),
                           KitSystemColors::accent(), compact ? QSize(36, 16) : QSize(44, 20),
                           QStringLiteral("Drag to move ") + controlTileTitle(tile), parent)
        , m_tile(tile) {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) {
            // The drag swallows the release that would lift the button, which would otherwise stay
            // drawn as pressed. Unlike the cell, the handle waits for no distance: the first move
            // with the left button held starts the drag.
            setDown(false);
            EditingCell::startDrag(this, m_tile);
        }
    }

private:
    ControlTile m_tile;
};

} // namespace

// What rebuild made for one tile. The pointers own nothing: the views and controls are children of
// the container. Outside editing, the fields from remove to overlay stay null, so code that uses
// them must check the mode or the pointer.
struct TileBoard::Cell {
    ControlTile tile;
    QWidget* container = nullptr;
    ControlTileView* view = nullptr;
    TileSymbolButton* remove = nullptr;
    TileSymbolButton* earlier = nullptr;
    TileSymbolButton* later = nullptr;
    QWidget* handle = nullptr;
    QWidget* overlay = nullptr;
};

namespace {

// Places the editing controls over a cell whenever it is laid out.
class CellFrame final : public QWidget {
public:
    CellFrame(std::function<void(QWidget&)> place)
        : m_place(std::move(place)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_place(*this);
    }

private:
    std::function<void(QWidget&)> m_place;
};

} // namespace

// The rows are copied into m_rows, so the caller's span need not outlive this call. No cell exists
// until setTiles brings a list.
TileBoard::TileBoard(AppModel& model, bool compact, qreal rowHeight, qreal spacing, ChangeAction change,
                     ControlTileView::OpenAction open, std::span<const ControlTileView::Row> rows,
                     QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_compact(compact)
    , m_rowHeight(rowHeight)
    , m_spacing(spacing)
    , m_change(std::move(change))
    , m_open(std::move(open))
    , m_rows(rows.begin(), rows.end())
    , m_grid(new DSTileGrid(columns, rowHeight, spacing, this)) {
    setObjectName(QStringLiteral("tileBoard"));
    // As tall as its rows, never squeezed by a column that has less room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_grid->setContentsMargins(0, 0, 0, 0);
}

// Defined here because destroying m_cells needs the complete Cell, which the header only declares.
TileBoard::~TileBoard() = default;

void TileBoard::setTiles(const QList<ControlTile>& tiles) {
    // An equal list keeps the present widgets, and with them the pointers that view() and the
    // button getters gave out. Without cells the board is built even for an equal list.
    if (tiles == m_tiles && !m_cells.empty())
        return;
    m_tiles = tiles;
    rebuild();
}

void TileBoard::setEditing(bool editing) {
    if (editing == m_editing)
        return;
    m_editing = editing;
    // The cells are about to be replaced, so a mark left by an unfinished drag must not carry over
    // to the new ones.
    m_dropTarget.reset();
    rebuild();
}

bool TileBoard::isShown(ControlTile tile) const {
    return ControlTileView::findRow(m_rows, tile) != nullptr;
}

QList<ControlTile> TileBoard::shownTiles() const {
    QList<ControlTile> shown;
    for (ControlTile tile : m_tiles) {
        // A repeated tile counts once, at its first place, so cell() has a single match for it. A
        // list of sound, timer, sound shows sound and timer, while m_tiles keeps all three
        // entries.
        if (isShown(tile) && !shown.contains(tile))
            shown.append(tile);
    }
    return shown;
}

// The result points into m_cells and is valid only until the next rebuild. Null means that the
// tile is not placed.
const TileBoard::Cell* TileBoard::cell(ControlTile tile) const {
    for (const Cell& c : m_cells) {
        if (c.tile == tile)
            return &c;
    }
    return nullptr;
}

TileSymbolButton* TileBoard::removeButton(ControlTile tile) const {
    const Cell* c = cell(tile);
    return c ? c->remove : nullptr;
}
TileSymbolButton* TileBoard::earlierButton(ControlTile tile) const {
    const Cell* c = cell(tile);
    return c ? c->earlier : nullptr;
}
TileSymbolButton* TileBoard::laterButton(ControlTile tile) const {
    const Cell* c = cell(tile);
    return c ? c->later : nullptr;
}
QWidget* TileBoard::handle(ControlTile tile) const {
    const Cell* c = cell(tile);
    return c ? c->handle : nullptr;
}
ControlTileView* TileBoard::view(ControlTile tile) const {
    const Cell* c = cell(tile);
    return c ? c->view : nullptr;
}

void TileBoard::rebuild() {
    // takeAt gives up the layout item but not its widget, so the two are disposed of separately.
    // The widget is hidden at once because it lives on until the event loop deletes it and would
    // still be drawn among the new cells.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // A cell may be the one whose button or drop led here.
            widget->deleteLater();
        }
        delete item;
    }
    m_cells.clear();
    const QList<ControlTile> shown = shownTiles();
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const ControlTile tile = shown[index];
        Cell c{tile};
        // Captures the tile rather than the address of its Cell, since m_cells moves its elements
        // as it grows. A frame resized before its cell is recorded finds nothing and is left
        // alone.
        auto placeControls = [this, tile](QWidget& frame) {
            const Cell* placed = cell(tile);
            if (!placed)
                return;
            if (!m_editing) {
                placed->view->setGeometry(frame.rect());
                return;
            }
            // A child cannot draw outside its cell, so while editing the tile steps in from the top
            // leading corner by the room the remove button and the handle reach over it.
            const int left = placed->remove->width() / 2;
            // With the compact sizes asked for below, a remove button 20 high and a handle 16 high
            // give 20 / 2 = 10, the value of compactEditingReach. Changing those sizes means
            // changing that constant too.
            const int top = std::max(placed->remove->height(), placed->handle->height()) / 2;
            const QRect tileArea = frame.rect().adjusted(left, top, 0, 0);
            placed->view->setGeometry(tileArea);
            placed->overlay->setGeometry(tileArea);
            placed->remove->move(tileArea.left() - placed->remove->width() / 2,
                                 tileArea.top() - placed->remove->height() / 2);
            placed->handle->move(tileArea.center().x() - placed->handle->width() / 2,
                                 tileArea.top() - placed->handle->height() / 2);
            const int inset = m_compact ? 4 : 6;
            if (placed->later) {
                // QRect::right() and bottom() name the last pixel inside, hence the + 1. In a
                // compact cell 160 wide the tile area ends at 160, so a button 22 wide lands at
                // 160 - 4 - 22 = 134 and its partner at 134 - 4 - 22 = 108.
                placed->later->move(tileArea.right() + 1 - inset - placed->later->width(),
                                    tileArea.bottom() + 1 - inset - placed->later->height());
                placed->earlier->move(placed->later->x() - 4 - placed->earlier->width(), placed->later->y());
            }
            // The order matters: the overlay covers the whole tile area, so it is raised first and
            // the controls after it, or it would take their clicks.
            for (QWidget* control : std::initializer_list<QWidget*>{
                     placed->overlay, placed->remove, placed->handle, placed->earlier, placed->later}) {
                if (control)
                    control->raise();
            }
        };
        auto* frame = new CellFrame(placeControls);
        frame->setObjectName(QStringLiteral("tileCell-%1").arg(controlTileName(tile)));
        c.container = frame;
        // The row can be dereferenced unchecked because shownTiles has already dropped tiles for
        // which findRow gives null.
        c.view =
            new ControlTileView(m_model, *ControlTileView::findRow(m_rows, tile), m_compact, m_open, frame);
        if (m_editing) {
            auto* dim = new QGraphicsOpacityEffect(c.view);
            dim->setOpacity(0.9);
            c.view->setGraphicsEffect(dim);
            c.view->setAttribute(Qt::WA_TransparentForMouseEvents);
            c.overlay = new EditingCell(*this, tile, frame);
            const QString title = controlTileTitle(tile);
            c.remove = new TileSymbolButton(QStringLiteral("minus.circle.fill"), m_compact ? 17 : 20,
                                            KitSystemColors::red(), std::nullopt,
                                            m_compact ? QSize(20, 20) : QSize(24, 24),
                                            QStringLiteral("Remove ") + title, frame);
            c.remove->setDiscBehind(true);
            // The new list is made from m_tiles at the time of the click, so it keeps tiles that
            // this board does not show.
            connect(c.remove, &QAbstractButton::clicked, this, [this, tile] {
                if (m_change)
                    m_change(removing(m_tiles, tile));
            });
            c.handle = new DragHandle(tile, m_compact, frame);
            const AdaptiveColor capsule = V3Palette::adaptive(0xF0F0F5, 0x3A3A40, 0xE4E4EA, 0x46464D);
            const QSize size = m_compact ? QSize(22, 18) : QSize(26, 22);
            c.earlier = new TileSymbolButton(
                QStringLiteral("chevron.left"), m_compact ? 10 : 11, KitSystemColors::label(), capsule,
                size, QStringLiteral("Move ") + title + QStringLiteral(" earlier"), frame);
            c.later = new TileSymbolButton(
                QStringLiteral("chevron.right"), m_compact ? 10 : 11, KitSystemColors::label(), capsule,
                size, QStringLiteral("Move ") + title + QStringLiteral(" later"), frame);
            // The ends are judged by the shown tiles, as moving does: a tile with only unshown
            // ones before it cannot go earlier.
            c.earlier->setEnabled(index > 0);
            c.later->setEnabled(index + 1 < shown.size());
            const auto shownHere = [this](ControlTile t) {
                return isShown(t);
            };
            connect(c.earlier, &QAbstractButton::clicked, this, [this, tile, shownHere] {
                if (m_change)
                    m_change(moving(m_tiles, tile, true, shownHere));
            });
            connect(c.later, &QAbstractButton::clicked, this, [this, tile, shownHere] {
                if (m_change)
                    m_change(moving(m_tiles, tile, false, shownHere));
            });
        }
        // Recorded before the frame enters the grid, so that placeControls finds the cell when the
        // layout sizes the frame.
        m_cells.push_back(c);
        m_grid->addWidget(frame, span(tile, m_compact));
    }
    // The rows' height is fixed by the row count alone; a column whose children wrap text would otherwise
    // measure the board at one width and squeeze it at another.
    setFixedHeight(m_grid->sizeHint().height());
}

bool TileBoard::drop(const QString& payload, ControlTile target) {
    // The mark is cleared and the cells are repainted before m_change runs, because the owner may
    // answer with a new list that replaces m_cells.
    m_dropTarget.reset();
    update();
    for (const Cell& c : m_cells)
        c.container->update();
    // Text that names no tile is refused. A tile dropped on itself counts as taken but reports no
    // change.
    const std::optional<ControlTile> dropped = controlTileFromName(payload);
    if (!dropped)
        return false;
    if (*dropped != target && m_change)
        m_change(dropping(m_tiles, *dropped, target));
    return true;
}

void TileBoard::dragEntered(ControlTile target) {
    m_dropTarget = target;
    for (const Cell& c : m_cells)
        c.container->update();
}

void TileBoard::dragLeft(ControlTile target) {
    // Clears the mark only if it is still this cell's. When the next cell's enter comes before
    // this leave, the newer target stays marked.
    if (m_dropTarget == target)
        m_dropTarget.reset();
    for (const Cell& c : m_cells)
        c.container->update();
}

// Columns first, then rows, out of the board's four columns: {2, 2} is half the width and two rows
// high. A tile without a case of its own gets half the width and one row.
DSTileSpan TileBoard::span(ControlTile tile, bool compact) {
    switch (tile) {
    case ControlTile::keepAwake:
    case ControlTile::todo:
    case ControlTile::quickToggles:
        return {2, 2};
    // As the panel places it: the output's name beside the badge needs the whole width.
    case ControlTile::sound:
        return compact ? DSTileSpan{4, 1} : DSTileSpan{2, 1};
    // As the panel places it: in a compact half-width tile its status and chips take a second line each.
    case ControlTile::cleanPaste:
        return compact ? DSTileSpan{2, 2} : DSTileSpan{2, 1};
    default:
        return {2, 1};
    }
}

QList<ControlTile> TileBoard::removing(const QList<ControlTile>& tiles, ControlTile tile) {
    QList<ControlTile> rest = tiles;
    rest.removeAll(tile);
    return rest;
}

QList<ControlTile> TileBoard::moving(const QList<ControlTile>& tiles, ControlTile tile, bool earlier,
                                     const std::function<bool(ControlTile)>& shown) {
    const qsizetype from = tiles.indexOf(tile);
    if (from < 0)
        return tiles;
    // The neighbour to pass: the nearest shown tile before or after, so a move is always one visible
    // place even where the list holds tiles this board does not show.
    qsizetype neighbour = -1;
    if (earlier) {
        // The neighbour test in the condition ends the search at the first shown tile, the nearest
        // one.
        for (qsizetype i = from - 1; i >= 0 && neighbour < 0; --i) {
            if (shown(tiles[i]))
                neighbour = i;
        }
    } else {
        for (qsizetype i = from + 1; i < tiles.size() && neighbour < 0; ++i) {
            if (shown(tiles[i]))
                neighbour = i;
        }
    }
    if (neighbour < 0)
        return tiles;
    QList<ControlTile> moved = tiles;
    moved.removeAt(from);
    // Before an earlier neighbour; after a later one, whose index the removal moved down by one.
    moved.insert(neighbour, tile);
    return moved;
}

QList<ControlTile> TileBoard::dropping(const QList<ControlTile>& tiles, ControlTile dropped,
                                       ControlTile target) {
    // Needed before the removal below, which would take the target out as well and send the tile
    // to the end.
    if (dropped == target)
        return tiles;
    const qsizetype from = tiles.indexOf(dropped);
    QList<ControlTile> rest = removing(tiles, dropped);
    qsizetype to = rest.indexOf(target);
    // A target that is not listed puts the tile at the end; the std::min below then keeps the
    // index from running past it.
    if (to < 0)
        to = rest.size();
    if (from < 0 || to < from)
        rest.insert(to, dropped);
    else
        rest.insert(std::min(rest.size(), to + 1), dropped);
    return rest;
}

} // namespace talvorn
