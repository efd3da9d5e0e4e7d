/*
 * Shows the search bar with the list below it and turns typing, clicks and wheel turns into calls
 * on the controller. Input changes the controller, its signals bring the view back to refresh, and
 * refresh reads everything again from the controller, so little state is held here beyond the
 * scroll offset and what was last announced or reported. The list is a single widget that works
 * out its rows by arithmetic, and painting, hit testing and accessibility share those rectangles.
 * The view's height follows from the content and is reported to the panel when it changes.
 */
#include "TALVORN/launcher/panel/LauncherView.h"

#include "TALVORN/kit/KitDrawnItems.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/launcher/panel/LauncherRows.h"
#include "TALVORN/launcher/search/LauncherController.h"

#include <QAccessible>
#include <QCursor>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <mutex>

namespace talvorn {

namespace {

// These sizes feed the needed height as well as the painting and hit testing, so a change here
// moves all of them together. The margins of 10 and the 36 pixel title strip of the actions list
// are written out where they are used and have to be kept in step by hand.
constexpr qreal padding = 20;
constexpr qreal spacing = 12;
constexpr qreal barHeight = 68;
constexpr qreal footerHeight = 32;
constexpr qreal actionHeight = 40;
constexpr qreal categoryHeight = 46;
constexpr qreal tileHeight = 76;
constexpr qreal emptyHeight = 56;
constexpr qreal failureHeight = 84;

// The position in this array is the number shown as Ctrl+1 to Ctrl+5 and the index of the item a
// screen reader activates. The loops over it count to 5 literally, so a new category needs them
// changed too. The key presses go to the controller's handleKey, whose numbering has to match this
// order.
constexpr LauncherCategory categories[] = {LauncherCategory::applications, LauncherCategory::files,
                                           LauncherCategory::actions, LauncherCategory::clipboard,
                                           LauncherCategory::emoji};

// Multiplies the alpha already present, so a translucent colour gets fainter and is not reset.
QColor alpha(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Fills the shape and then strokes a faint hairline, which sets it apart from a background of
// nearly the same colour. It leaves the painter with that pen and no brush.
void surface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& base, const QColor& label) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, base);
    painter.setPen(QPen(alpha(label, 0.1), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

// Everything under the search bar, drawn in one widget: what it shows is a function of the
// controller's state, rebuilt on every change.
class LauncherContent final : public QWidget, public KitDrawnItems {
public:
    // Exactly one of these holds at a time, as shows() decides. Height, painting, pointer input
    // and accessibility all switch on it, so a new state has to be handled in each of them.
    enum class Shows { failure, actions, home, results, empty, nothing };

    // Defined further down, after the accessibility factory it installs.
    explicit LauncherContent(LauncherController& launcher, QWidget* parent);

    // What assistive technologies hear as the list's name: what the list holds, or why it is empty.
    QString accessibleListName() const {
        switch (shows()) {
        // The failure is the whole content: its sentence is what is heard.
        case Shows::failure: return *m_launcher.failure();
        // The dereference holds because shows() answers actions only when there is a selected
        // item.
        case Shows::actions: return QStringLiteral("Actions for ") + m_launcher.selectedItem()->title;
        case Shows::home: return QStringLiteral("Categories and suggestions");
        case Shows::results: return QStringLiteral("Results");
        case Shows::empty: return emptyText();
        case Shows::nothing: return {};
        }
        return {};
    }

    // What a screen reader lists, in the order drawn: the result rows, the actions, or the categories
    // and suggestions.
    QList<Item> accessibleItems() const override {
        // The order built here is a contract with activateAccessibleItem, which gets back a bare
        // index into this list.
        QList<Item> items;
        switch (shows()) {
        // No items: the sentence is already given as the list's name.
        case Shows::failure:
            break;
        case Shows::results: {
            const QList<LauncherResult>& results = m_launcher.results();
            const QList<QRectF> rows = rowRects();
            for (int i = 0; i < rows.size(); ++i) {
                const LauncherResult& row = results.at(i);
                QString name = row.title;
                if (row.subtitle && !row.subtitle->isEmpty())
                    name += QStringLiteral(", ") + *row.subtitle;
                // Rows are laid out from the top of the whole list, so the scroll offset is taken
                // off to get widget coordinates: a row at 176 with a scroll of 56 is reported at
                // 120. Rows scrolled out of view are listed too, with rectangles outside the
                // visible part.
                items.append({name, row.kind, rows.at(i).translated(0, -m_scroll), i == m_launcher.selection()});
            }
            break;
        }
        case Shows::actions: {
            const LauncherResult item = *m_launcher.selectedItem();
            for (int i = 0; i < item.actions.size(); ++i) {
                const QString keys = i == 0 ? QStringLiteral("Enter") : i == 1 ? QStringLiteral("Ctrl+Enter") : QString();
                // The first action starts at 46, below a margin of 10 and the title strip of 36.
                // paintActions and mousePressEvent use the same offset.
                items.append({item.actions.at(i).title(), keys, QRectF(10, 46 + i * actionHeight, width() - 20, actionHeight),
                              i == m_launcher.actionSelection()});
            }
            break;
        }
        case Shows::home: {
            // Categories are never reported as selected, since on the home page the controller's
            // selection counts the suggestions alone.
            for (int i = 0; i < 5; ++i)
                items.append({LauncherView::categoryLabel(categories[i]), QStringLiteral("Ctrl+%1").arg(i + 1),
                              categoryRect(i), false});
            const QList<LauncherResult>& suggestions = m_launcher.suggestions();
            for (int i = 0; i < suggestions.size(); ++i)
                items.append({suggestions.at(i).title, QStringLiteral("Suggestion"), tileRect(i), i == m_launcher.selection()});
            break;
        }
        case Shows::empty:
        case Shows::nothing: break;
        }
        return items;
    }

    // The index comes from outside and may belong to a list that has changed since, so each state
    // checks it against what is there now and ignores one that does not fit.
    void activateAccessibleItem(int index) override {
        switch (shows()) {
        case Shows::results:
            if (index >= 0 && index < m_launcher.results().size()) {
                // Copied before the controller is called, because a reference into its results
                // would dangle if either call replaced the list.
                const LauncherResult result = m_launcher.results().at(index);
                m_launcher.setSelection(index);
                m_launcher.performAction(result, 0);
            }
            return;
        case Shows::actions: {
            const std::optional<LauncherResult> item = m_launcher.selectedItem();
            if (item && index >= 0 && index < item->actions.size())
                m_launcher.performAction(*item, index);
            return;
        }
        case Shows::home: {
            if (index >= 0 && index < 5) {
                m_launcher.toggleMode(categories[index]);
                return;
            }
            const QList<LauncherResult> suggestions = m_launcher.suggestions();
            // Suggestions follow the five categories, so index 7 is the suggestion at 2.
            if (index - 5 >= 0 && index - 5 < suggestions.size())
                m_launcher.performAction(suggestions.at(index - 5), 0);
            return;
        }
        default: return;
        }
    }

    // The keys stay in the search field while the highlight moves over the rows, so the highlighted
    // row is told as the field's active descendant. The rows stay the same objects under the same
    // index while the query is refined, so each row whose name changed is told too, or "7*8" would be
    // read out as the row "7*" had.
    void announceSelection() {
        // The comparison needs the items as they were last told, so they are replaced only after
        // it. Callers refresh and scroll first, as the items carry their rectangles.
        QList<Item> now = accessibleItems();
        KitDrawnItems::tellChanges(this, m_announced, now);
        m_announced = std::move(now);
    }

    // The order of the tests is the priority: a failure covers everything, and the actions list
    // covers the results it was opened from. A request for actions with nothing selected falls
    // through to the later states.
    Shows shows() const {
        const bool home = m_launcher.query().isEmpty() && !m_launcher.mode() && !m_launcher.inApp();
        if (m_launcher.failure())
            return Shows::failure;
        if (m_launcher.showsActions() && m_launcher.selectedItem())
            return Shows::actions;
        if (home)
            return Shows::home;
        if (!m_launcher.results().isEmpty())
            return Shows::results;
        // A chosen category with no matches still gets a message, even before anything is typed.
        // Searching inside an app with an empty field and no category gets nothing, and the
        // content then takes no height.
        if (!m_launcher.query().isEmpty() || m_launcher.mode())
            return Shows::empty;
        return Shows::nothing;
    }

    qreal neededHeight() const {
        switch (shows()) {
        case Shows::failure:
            return failureHeight;
        case Shows::actions:
            // Three actions need 176: 10 above, 36 for the title, 3 times 40 for the rows and 10
            // below.
            return 20 + 36 + actionHeight * static_cast<qreal>(m_launcher.selectedItem()->actions.size());
        case Shows::home:
            // The categories alone need 260. Suggestions add 93, for 353 in all, which holds the
            // tiles that run from 263 to 339.
            return 20 + (categoryHeight + 2) * 5 + (m_launcher.suggestions().isEmpty() ? 0 : 13 + tileHeight + 4);
        case Shows::results:
            // The list part stops growing at listHeight's cap and scrolls from there on, while the
            // footer stays below it.
            return LauncherView::listHeight(m_launcher.results()) + footerHeight;
        case Shows::empty:
            return emptyHeight;
        case Shows::nothing:
            return 0;
        }
        return 0;
    }

    void refresh() {
        // A shorter list may leave the old offset past its end, so it is pulled back. Ten plain
        // rows are 574 high and show 452, which allows offsets from 0 to 122. A list that fits is
        // held at 0.
        m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, contentHeight() - LauncherView::listHeight(m_launcher.results())));
        // Rounded up so that a fractional height does not cut off the last pixel line.
        setFixedHeight(static_cast<int>(std::ceil(neededHeight())));
        update();
    }

    // Keeps the selected row in view with the least movement, as the keys move it.
    void revealSelection() {
        if (shows() != Shows::results)
            return;
        const QList<QRectF> rows = rowRects();
        const int selection = m_launcher.selection();
        // The selection can lie outside the rows, for instance when there is none, and then the
        // scroll stays as it is.
        if (selection < 0 || selection >= rows.size())
            return;
        const qreal visible = LauncherView::listHeight(m_launcher.results());
        const QRectF row = rows.at(selection);
        // The 8 pixels leave the list's margin visible around the row. Scrolling down from 0 to a
        // ninth plain row, which ends at 510, gives 510 + 8 - 452 = 66.
        if (row.top() - 8 < m_scroll)
            m_scroll = std::max(0.0, row.top() - 8);
        else if (row.bottom() + 8 > m_scroll + visible)
            m_scroll = row.bottom() + 8 - visible;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours are read from the palette at each paint, so a theme change shows with the next
        // repaint.
        const QColor label = palette().color(QPalette::WindowText);
        const QColor secondary = alpha(label, 0.6);
        const QColor base = palette().color(QPalette::Base);
        const QRectF all(0, 0, width(), height());
        switch (shows()) {
        case Shows::actions: paintActions(painter, all, base, label, secondary); break;
        case Shows::home: paintHome(painter, all, base, label, secondary); break;
        case Shows::results: paintResults(painter, all, base, label, secondary); break;
        case Shows::empty: {
            surface(painter, all, 22, base, label);
            painter.setFont(KitFont::make(14, QFont::Normal));
            painter.setPen(secondary);
            painter.drawText(all, Qt::AlignCenter, emptyText());
            break;
        }
        case Shows::failure: {
            // The action the panel closed for did not happen: why, where the user looks for it.
            surface(painter, all, 22, base, label);
            painter.setFont(KitFont::make(14, QFont::Normal));
            painter.setPen(label);
            painter.drawText(all.adjusted(20, 10, -20, -10), Qt::AlignCenter | Qt::TextWordWrap, *m_launcher.failure());
            break;
        }
        case Shows::nothing: break;
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // A resting pointer never takes the selection: only a real move does, not rows scrolling under it.
        const QPoint pointer = QCursor::pos();
        // Screen coordinates are compared, since the panel may move or resize under a still
        // pointer and thereby change the pointer's position within the widget.
        if (pointer == m_lastPointer || shows() != Shows::results)
            return;
        m_lastPointer = pointer;
        const int row = rowAt(event->position());
        // Gaps, headers and the footer answer -1 and leave the highlight where it was. The second
        // test spares a selection change that changes nothing.
        if (row >= 0 && row != m_launcher.selection())
            m_launcher.setSelection(row);
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPointF at = event->position();
        switch (shows()) {
        case Shows::results: {
            const int row = rowAt(at);
            if (row < 0)
                return;
            // Taken by value before the selection moves, for the same reason as in
            // activateAccessibleItem.
            const LauncherResult result = m_launcher.results().at(row);
            m_launcher.setSelection(row);
            m_launcher.performAction(result, 0);
            return;
        }
        case Shows::home: {
            // Categories are tried before the tiles, and a press in the 2 pixel gap between two of
            // them does nothing.
            for (int i = 0; i < 5; ++i) {
                if (categoryRect(i).contains(at)) {
                    m_launcher.toggleMode(categories[i]);
                    return;
                }
            }
            // A copy, so the loop does not depend on the controller keeping its list while an
            // action runs.
            const QList<LauncherResult> suggestions = m_launcher.suggestions();
            for (int i = 0; i < suggestions.size(); ++i) {
                if (tileRect(i).contains(at)) {
                    m_launcher.performAction(suggestions.at(i), 0);
                    return;
                }
            }
            return;
        }
        case Shows::actions: {
            const std::optional<LauncherResult> item = m_launcher.selectedItem();
            // A press at y 130 gives 84 / 40 = 2.1, the third action. The cast rounds towards
            // zero, so a press on the title strip at 30 would also give 0, which is why the next
            // line asks for y of at least 46.
            const int index = static_cast<int>((at.y() - 10 - 36) / actionHeight);
            if (item && at.y() >= 46 && index >= 0 && index < item->actions.size())
                m_launcher.performAction(*item, index);
            return;
        }
        default: return;
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        if (shows() != Shows::results)
            return;
        const qreal visible = LauncherView::listHeight(m_launcher.results());
        // Qt counts the wheel in eighths of a degree, so a common notch of 120 moves the list by
        // 60 pixels. Turning up is positive and lowers the offset. The selection does not follow
        // the wheel.
        m_scroll = std::clamp(m_scroll - event->angleDelta().y() / 2.0, 0.0, std::max(0.0, contentHeight() - visible));
        update();
    }

private:
    QString emptyText() const {
        // Asked before the query, because matches may still turn up while the first index is being
        // built and "No results" would be premature.
        if (m_launcher.isIndexing() && m_launcher.indexed().isEmpty())
            return QStringLiteral("Looking…");
        if (!m_launcher.query().isEmpty())
            return QStringLiteral("No results for “%1”.").arg(m_launcher.query());
        return QStringLiteral("Nothing here yet.");
    }

    // The one source of row positions for painting, hit testing, scrolling and accessibility. The
    // rectangles ignore the scroll offset, and each caller applies it itself.
    QList<QRectF> rowRects() const {
        QList<QRectF> rects;
        const QList<LauncherResult>& results = m_launcher.results();
        // The list opens with a margin of 8, a header reserves 28 above its row, and rows lie 2
        // apart. An answer followed by a plain row without a header gives 8 to 100 and 102 to 156.
        // listHeight adds up the same sizes and has to change with them.
        qreal y = 8;
        for (qsizetype i = 0; i < results.size(); ++i) {
            if (LauncherView::showsHeader(results, i))
                y += 28;
            const qreal h = results.at(i).section == LauncherSection::calculator ? LauncherRows::answerHeight
                                                                                 : LauncherRows::rowHeight;
            rects.append(QRectF(8, y, width() - 16, h));
            y += h + 2;
        }
        return rects;
    }

    qreal contentHeight() const {
        const QList<QRectF> rows = rowRects();
        // An empty list counts its two margins, the same 16 that listHeight gives, so no scroll
        // range appears.
        return rows.isEmpty() ? 16 : rows.last().bottom() + 8;
    }

    int rowAt(const QPointF& at) const {
        // Rows continue below the visible part, so without this test a press on the footer would
        // hit a row hidden behind it.
        if (at.y() >= LauncherView::listHeight(m_launcher.results()))
            return -1;
        const QList<QRectF> rows = rowRects();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).translated(0, -m_scroll).contains(at))
                return i;
        }
        return -1;
    }

    // One category every 48 pixels, so the second starts at 58.
    QRectF categoryRect(int i) const { return QRectF(10, 10 + i * (categoryHeight + 2), width() - 20, categoryHeight); }
    // Tiles are 74 wide and start every 80 pixels, side by side in one line at y 263 under the
    // categories.
    QRectF tileRect(int i) const { return QRectF(16 + i * 80, 10 + 5 * (categoryHeight + 2) + 13, 74, tileHeight); }

    void paintHome(QPainter& painter, const QRectF& all, const QColor& base, const QColor& label, const QColor& secondary) {
        surface(painter, all, 26, base, label);
        for (int i = 0; i < 5; ++i) {
            const QRectF rect = categoryRect(i);
            KitSymbols::paint(painter, QRectF(rect.left() + 16, rect.top(), 30, rect.height()),
                              LauncherView::categorySymbol(categories[i]), 19, label);
            painter.setFont(KitFont::make(17, QFont::Medium));
            painter.setPen(label);
            painter.drawText(rect.adjusted(62, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             LauncherView::categoryLabel(categories[i]));
            painter.setFont(KitFont::make(15, QFont::Medium, KitFont::Design::rounded));
            painter.setPen(secondary);
            painter.drawText(rect.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Ctrl+%1").arg(i + 1));
        }
        const QList<LauncherResult>& suggestions = m_launcher.suggestions();
        if (suggestions.isEmpty())
            return;
        // At 256, between the last category, which ends at 248, and the tiles, which start at 263.
        const qreal dividerY = 10 + 5 * (categoryHeight + 2) + 6;
        painter.setPen(QPen(alpha(label, 0.12), 1));
        painter.drawLine(QPointF(12, dividerY), QPointF(all.width() - 12, dividerY));
        for (int i = 0; i < suggestions.size(); ++i) {
            const QRectF tile = tileRect(i);
            if (i == m_launcher.selection()) {
                QPainterPath path;
                path.addRoundedRect(tile, 14, 14);
                painter.fillPath(path, alpha(label, 0.1));
            }
            LauncherRows::paintIcon(painter, QRectF(tile.center().x() - 20, tile.top() + 8, 40, 40),
                                    suggestions.at(i).icon, label);
            const QFont font = KitFont::make(11, QFont::Medium);
            painter.setFont(font);
            painter.setPen(label);
            painter.drawText(QRectF(tile.left() + 2, tile.top() + 53, tile.width() - 4, 16), Qt::AlignCenter,
                             QFontMetricsF(font).elidedText(suggestions.at(i).title, Qt::ElideRight, tile.width() - 4));
        }
    }

    void paintResults(QPainter& painter, const QRectF& all, const QColor& base, const QColor& label, const QColor& secondary) {
        surface(painter, all, 26, base, label);
        const QList<LauncherResult>& results = m_launcher.results();
        const qreal visible = LauncherView::listHeight(results);
        painter.save();
        // The clip is set before the translation so that it stays fixed to the widget. Set
        // afterwards, it would slide along with the rows and let them run into the footer.
        painter.setClipRect(QRectF(0, 0, all.width(), visible));
        painter.translate(0, -m_scroll);
        const QList<QRectF> rows = rowRects();
        for (int i = 0; i < rows.size(); ++i) {
            const QRectF rect = rows.at(i);
            // Draws into the 28 pixels rowRects left free above this row: the text spans from 18
            // to 2 pixels above it.
            if (LauncherView::showsHeader(results, i)) {
                painter.setFont(KitFont::make(11.5, QFont::DemiBold));
                painter.setPen(secondary);
                painter.drawText(QRectF(rect.left() + 14, rect.top() - 28 + 10, rect.width() - 28, 16),
                                 Qt::AlignLeft | Qt::AlignVCenter, launcherSectionTitle(results.at(i).section));
            }
            const bool selected = i == m_launcher.selection();
            // The copy button's rectangle that paintAnswer returns is not needed, since a press
            // anywhere on the answer performs its first action.
            if (results.at(i).section == LauncherSection::calculator)
                LauncherRows::paintAnswer(painter, rect, results.at(i), selected, label, secondary);
            else
                LauncherRows::paintRow(painter, rect, results.at(i), selected, label, secondary);
        }
        // Drops the clip and the scroll offset, so the footer is drawn in place however far the
        // list is scrolled.
        painter.restore();

        const QRectF footer(0, visible, all.width(), footerHeight);
        painter.setPen(QPen(alpha(label, 0.06), 1));
        painter.drawLine(footer.topLeft(), footer.topRight());
        qreal left = footer.left() + 18;
        qreal right = footer.right() - 18;
        // Draws a label with its key cap and moves the cursor on that side inwards. A label of 60
        // with a cap of 40 takes 105, and the next hint starts 119 further in.
        const auto hint = [&](const QString& text, const QString& key, bool fromRight) {
            const QFont textFont = KitFont::make(11, QFont::Normal);
            const QFont keyFont = KitFont::make(10.5, QFont::DemiBold, KitFont::Design::rounded);
            const qreal textWidth = QFontMetricsF(textFont).horizontalAdvance(text);
            const qreal keyWidth = QFontMetricsF(keyFont).horizontalAdvance(key) + 10;
            const qreal total = textWidth + 5 + keyWidth;
            const qreal x = fromRight ? right - total : left;
            painter.setFont(textFont);
            painter.setPen(secondary);
            painter.drawText(QRectF(x, footer.top(), textWidth, footer.height()), Qt::AlignVCenter, text);
            const QRectF keyRect(x + textWidth + 5, footer.center().y() - 8, keyWidth, 16);
            QPainterPath path;
            path.addRoundedRect(keyRect, 4, 4);
            painter.fillPath(path, alpha(label, 0.08));
            painter.setFont(keyFont);
            painter.drawText(keyRect, Qt::AlignCenter, key);
            if (fromRight)
                right -= total + 14;
            else
                left += total + 14;
        };
        // The left hints depend on the selected item and are left out where the key would have
        // nothing to act on.
        if (const std::optional<LauncherResult> item = m_launcher.selectedItem()) {
            if (item->searchable)
                hint(QStringLiteral("Search in ") + item->title, QStringLiteral("Tab"), false);
            if (item->actions.size() >= 2)
                hint(item->actions.at(1).title(), QStringLiteral("Ctrl+Enter"), false);
        }
        // Hints from the right are placed outermost first, so "Categories" sits at the edge and
        // "Actions" to its left.
        hint(QStringLiteral("Categories"), QStringLiteral("Ctrl+1–5"), true);
        hint(QStringLiteral("Actions"), QStringLiteral("Ctrl+K"), true);
    }

    void paintActions(QPainter& painter, const QRectF& all, const QColor& base, const QColor& label, const QColor& secondary) {
        surface(painter, all, 22, base, label);
        // Called for the actions state alone, in which shows() has made sure that an item is
        // selected.
        const LauncherResult item = *m_launcher.selectedItem();
        LauncherRows::paintIcon(painter, QRectF(24, 19, 18, 18), item.icon, label);
        painter.setFont(KitFont::make(13, QFont::DemiBold));
        painter.setPen(secondary);
        painter.drawText(QRectF(50, 10, all.width() - 70, 36), Qt::AlignLeft | Qt::AlignVCenter, item.title);
        for (int i = 0; i < item.actions.size(); ++i) {
            const QRectF rect(10, 46 + i * actionHeight, all.width() - 20, actionHeight);
            if (i == m_launcher.actionSelection()) {
                QPainterPath path;
                path.addRoundedRect(rect, 12, 12);
                painter.fillPath(path, alpha(label, 0.12));
            }
            painter.setFont(KitFont::make(14, QFont::Medium));
            painter.setPen(label);
            painter.drawText(rect.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, item.actions.at(i).title());
            painter.setPen(secondary);
            // The first two actions have a key of their own. Later ones are reached by moving the
            // highlight or by a click.
            if (i < 2)
                painter.drawText(rect.adjusted(14, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 i == 0 ? QStringLiteral("Enter") : QStringLiteral("Ctrl+Enter"));
        }
    }

    LauncherController& m_launcher;
    // How far the rows are shifted up, in pixels, between 0 and the part of the list that does not
    // fit.
    qreal m_scroll = 0;
    // The pointer's last position in screen coordinates, as mouseMoveEvent compares it.
    QPoint m_lastPointer;
    // The items as announceSelection last told them, against which the next announcement is
    // compared.
    QList<Item> m_announced;
};

namespace {

// The content as a list of what it draws, named by what the list holds.
class LauncherContentAccessible final : public KitDrawnItemsAccessible {
public:
    explicit LauncherContentAccessible(LauncherContent* content)
        : KitDrawnItemsAccessible(content, *content, QAccessible::List, QAccessible::ListItem) {}

    // The name is worked out each time it is asked for, so it follows the content's state with
    // nothing to update. The other texts come from the base class.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<LauncherContent*>(widget())->accessibleListName()
                                      : KitDrawnItemsAccessible::text(t);
    }
};

QAccessibleInterface* contentAccessibleFactory(const QString&, QObject* object) {
    // LauncherContent has no Q_OBJECT, so the class name passed in cannot tell it from a plain
    // QWidget and the C++ type is tested. Null for other objects leaves them to Qt's other
    // factories.
    if (auto* content = dynamic_cast<LauncherContent*>(object))
        return new LauncherContentAccessible(content);
    return nullptr;
}

} // namespace

LauncherContent::LauncherContent(LauncherController& launcher, QWidget* parent)
    : QWidget(parent), m_launcher(launcher) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&contentAccessibleFactory); });
    setObjectName(QStringLiteral("launcherContent"));
    // Without tracking, Qt sends move events only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setFixedWidth(LauncherView::width - 2 * static_cast<int>(padding));
}

LauncherView::LauncherView(LauncherController& launcher, QWidget* parent)
    : QWidget(parent), m_launcher(launcher) {
    setFixedWidth(width);
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(static_cast<int>(padding), static_cast<int>(padding), static_cast<int>(padding),
                               static_cast<int>(padding));
    layout->setSpacing(static_cast<int>(spacing));

    m_bar = new QWidget(this);
    m_bar->setFixedHeight(static_cast<int>(barHeight));
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(24, 0, 24, 0);
    bar->setSpacing(14);
    auto* glass = new QLabel(m_bar);
    glass->setPixmap(KitSymbols::pixmap(u"magnifyingglass", 21, palette().color(QPalette::PlaceholderText),
                                        devicePixelRatioF()));
    bar->addWidget(glass);
    const QString chipStyle = QStringLiteral("QLabel { background: rgba(53, 132, 228, 56); border-radius: 12px; "
                                             "padding: 5px 10px; font-weight: 600; }");
    m_modeChip = new QLabel(m_bar);
    m_modeChip->setStyleSheet(chipStyle);
    m_modeChip->setFont(KitFont::make(15, QFont::DemiBold));
    m_modeChip->setAccessibleDescription(QStringLiteral("Backspace removes it"));
    // A QLabel has no click signal, so eventFilter catches the press on the chip.
    m_modeChip->installEventFilter(this);
    bar->addWidget(m_modeChip);
    m_appChip = new QLabel(m_bar);
    m_appChip->setStyleSheet(chipStyle);
    m_appChip->setFont(KitFont::make(15, QFont::DemiBold));
    m_appChip->setAccessibleDescription(QStringLiteral("Backspace removes it"));
    m_appChip->installEventFilter(this);
    bar->addWidget(m_appChip);

    auto* fieldBox = new QWidget(m_bar);
    auto* stack = new QGridLayout(fieldBox);
    stack->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(fieldBox);
    m_field->setFrame(false);
    m_field->setFont(KitFont::make(26, QFont::Normal));
    m_field->setAccessibleName(QStringLiteral("Search"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The bar's rounded shape is painted by the view itself, and the field must not cover it with
    // a background of its own.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->installEventFilter(this);
    m_hint = new QLabel(fieldBox);
    // The hint is positioned by an invisible copy of the typed text, so the fonts have to match or
    // it would start in the wrong place.
    m_hint->setFont(m_field->font());
    // The hint is created after the field and therefore lies above it. Without this attribute it
    // would take the clicks meant for the field.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setTextFormat(Qt::RichText);
    stack->addWidget(m_hint, 0, 0);
    // Both go into the same grid cell, so the hint overlays the field exactly.
    stack->addWidget(m_field, 0, 0);
    bar->addWidget(fieldBox, 1);
    m_firstIcon = new QLabel(m_bar);
    m_firstIcon->setFixedSize(38, 38);
    bar->addWidget(m_firstIcon);
    layout->addWidget(m_bar);

    m_content = new LauncherContent(launcher, this);
    layout->addWidget(m_content);
    layout->addStretch(0);

    // textEdited fires for the user's edits and not for setText, so writing the controller's query
    // back into the field does not call setQuery again.
    connect(m_field, &QLineEdit::textEdited, &launcher, &LauncherController::setQuery);
    connect(&launcher, &LauncherController::queryChanged, this, [this] {
        // Setting the text moves the cursor to the end, which would disturb typing in the middle
        // of a word, so it is done only when the texts differ.
        if (m_field->text() != m_launcher.query())
            m_field->setText(m_launcher.query());
    });
    connect(&launcher, &LauncherController::resultsChanged, this, &LauncherView::refresh);
    connect(&launcher, &LauncherController::indexChanged, this, &LauncherView::refresh);
    // The order matters: the content settles its height and scroll range, then the selected row is
    // brought into view, then the bar and total height follow. The announcement comes last because
    // it carries the rows' final rectangles.
    connect(&launcher, &LauncherController::selectionChanged, this, [this] {
        m_content->refresh();
        m_content->revealSelection();
        refresh();
        m_content->announceSelection();
    });
    // New results move the highlight to their first row without a selection change of their own.
    connect(&launcher, &LauncherController::resultsChanged, m_content, [this] { m_content->announceSelection(); });
    connect(&launcher, &LauncherController::isShownChanged, this, [this] {
        if (m_launcher.isShown())
            m_field->setFocus(Qt::ActiveWindowFocusReason);
    });
    // Gives the view its first height. Nobody can be connected to heightChanged yet, so
    // LauncherPanel::make reads height() itself.
    refresh();
}

// Brings every part in line with the controller and may be called at any time, as it reads the
// whole state again. The content is sized before the view, whose height is built on it.
void LauncherView::refresh() {
    const std::optional<LauncherCategory> mode = m_launcher.mode();
    const std::optional<LauncherResult> inApp = m_launcher.inApp();
    m_modeChip->setVisible(mode.has_value());
    if (mode)
        m_modeChip->setText(categoryLabel(*mode));
    m_appChip->setVisible(inApp.has_value());
    if (inApp)
        m_appChip->setText(inApp->title);
    m_field->setPlaceholderText(placeholder(mode, inApp));

    const std::optional<QString> hint = inlineHint(m_launcher.query(), inApp, m_launcher.results());
    if (hint) {
        // The typed part is drawn invisibly in the field's font so the hint starts after it.
        m_hint->setText(QStringLiteral("<span style=\"color: transparent\">%1</span><span style=\"color: %2\">%3</span>")
                            .arg(m_launcher.query().toHtmlEscaped(),
                                 palette().color(QPalette::PlaceholderText).name(), hint->toHtmlEscaped()));
        m_hint->show();
    } else {
        m_hint->hide();
    }
    // The same condition as in LauncherContent::shows(): on the home page there is no best match
    // whose icon could be shown.
    const bool home = m_launcher.query().isEmpty() && !mode && !inApp;
    if (!home && !m_launcher.results().isEmpty()) {
        QPixmap icon(QSize(38, 38) * devicePixelRatioF());
        // Set before the painter starts, so drawing uses logical pixels. At a ratio of 2 the
        // pixmap has 76 by 76 pixels and is still drawn into as 38 by 38.
        icon.setDevicePixelRatio(devicePixelRatioF());
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        LauncherRows::paintIcon(painter, QRectF(0, 0, 38, 38), m_launcher.results().first().icon,
                                palette().color(QPalette::WindowText));
        painter.end();
        m_firstIcon->setPixmap(icon);
        m_firstIcon->show();
    } else {
        m_firstIcon->hide();
    }
    m_content->refresh();
    m_content->setVisible(m_content->neededHeight() > 0);
    // The home page without suggestions gives 40 + 68 + 12 + 260 = 380. With no content the
    // spacing is dropped as well and the bar alone leaves 108.
    const int height = static_cast<int>(std::ceil(2 * padding + barHeight
                                                  + (m_content->neededHeight() > 0 ? spacing + m_content->neededHeight() : 0)));
    setFixedHeight(height);
    // The new height is stored before the signal goes out, so a refresh set off by a listener does
    // not report the same height again.
    if (height != m_reportedHeight) {
        m_reportedHeight = height;
        emit heightChanged(height);
    }
    update();
}

bool LauncherView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The controller sees each key before the field does. A key it handles stops here, and the
        // rest go on to the field as ordinary typing.
        if (m_launcher.handleKey(key->key(), key->modifiers()))
            return true;
    }
    // A press with any mouse button removes the chip, as Backspace does from the keyboard.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_modeChip) {
            m_launcher.clearMode();
            return true;
        }
        if (watched == m_appChip) {
            m_launcher.clearInApp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LauncherView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = palette().color(QPalette::WindowText);
    // The window is opaque, so the whole rectangle is filled before the bar is drawn on it. A
    // radius of half its height makes the bar's ends round.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRectF bar = QRectF(m_bar->geometry());
    surface(painter, bar, bar.height() / 2, palette().color(QPalette::Base), label);
}

QString LauncherView::placeholder(const std::optional<LauncherCategory>& mode, const std::optional<LauncherResult>& inApp) {
    // The app is tested before the category, so with both set the text names the app.
    if (inApp)
        return QStringLiteral("Search ") + inApp->title;
    if (mode)
        return QStringLiteral("Search ") + categoryLabel(*mode);
    return QStringLiteral("Search");
}

// The text shown after what was typed, describing the first result. Nothing is shown while
// searching inside an app, where the first result is one of that app's.
std::optional<QString> LauncherView::inlineHint(const QString& query, const std::optional<LauncherResult>& inApp,
                                                const QList<LauncherResult>& results) {
    if (query.isEmpty() || inApp || results.isEmpty())
        return std::nullopt;
    const LauncherResult& first = results.first();
    switch (first.section) {
    case LauncherSection::calculator:
        // An answer without an action gives no hint. Otherwise "7*8" with a first result titled
        // "56" reads "7*8  =  56".
        if (first.actions.isEmpty())
            return std::nullopt;
        return QStringLiteral("  =  ") + first.title;
    case LauncherSection::results:
    case LauncherSection::settings:
    case LauncherSection::actions:
    case LauncherSection::files:
    case LauncherSection::bookmarks:
    case LauncherSection::snippets:
        // The hint would only repeat what is typed when the title matches it apart from case. For
        // "cal" and a first result "Calendar" it adds " · Calendar".
        if (first.title.toLower() == query.toLower())
            return std::nullopt;
        return QStringLiteral(" · ") + first.title;
    default:
        return std::nullopt;
    }
}

// Sections that share a title count as one group in showsHeader, so neighbouring settings, actions
// and snippets are not split by headers.
QString LauncherView::groupTitle(LauncherSection section) {
    switch (section) {
    case LauncherSection::results:
    case LauncherSection::settings:
    case LauncherSection::actions:
    case LauncherSection::snippets:
        return QStringLiteral("Top");
    default:
        return launcherSectionTitle(section);
    }
}

bool LauncherView::showsHeader(const QList<LauncherResult>& results, qsizetype index) {
    // The first row goes without a header, an answer too, and so does a list of fewer than three
    // rows. With settings, actions and files in a row, the first two are both "Top", so the header
    // goes above the files. The index test comes before the look at the previous row and keeps
    // that within the list.
    return results.size() >= 3 && index > 0 && index < results.size()
           && results.at(index).section != LauncherSection::calculator
           && groupTitle(results.at(index).section) != groupTitle(results.at(index - 1).section);
}

qreal LauncherView::listHeight(const QList<LauncherResult>& results) {
    // The two margins of 8. The steps of 94 and 56 below are LauncherRows' answer and row heights
    // with the 2 pixel gap added.
    qreal height = 16;
    for (qsizetype i = 0; i < results.size(); ++i) {
        height += results.at(i).section == LauncherSection::calculator ? 94 : 56;
        if (showsHeader(results, i))
            height += 28;
    }
    // Seven plain rows take 408 and show whole. Eight would take 464, so the list stays at 452 and
    // scrolls.
    return std::min<qreal>(452, height);
}

// These words serve the home page, the chip, the placeholder and the screen reader alike, so a
// change shows in all four.
QString LauncherView::categoryLabel(LauncherCategory category) {
    switch (category) {
    case LauncherCategory::applications: return QStringLiteral("Applications");
    case LauncherCategory::files: return QStringLiteral("Files");
    case LauncherCategory::actions: return QStringLiteral("Actions");
    case LauncherCategory::clipboard: return QStringLiteral("Clipboard");
    case LauncherCategory::emoji: return QStringLiteral("Emoji");
    }
    return {};
}

// The names are keys for KitSymbols, not text for the user, so they have to be ones it can draw.
QString LauncherView::categorySymbol(LauncherCategory category) {
    switch (category) {
    case LauncherCategory::applications: return QStringLiteral("square.grid.2x2");
    case LauncherCategory::files: return QStringLiteral("folder");
    case LauncherCategory::actions: return QStringLiteral("square.stack.3d.up");
    case LauncherCategory::clipboard: return QStringLiteral("doc.on.clipboard");
    case LauncherCategory::emoji: return QStringLiteral("face.smiling");
    }
    return {};
}

} // namespace talvorn
