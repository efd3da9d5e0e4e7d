/*
 * Lets the user edit the menu-bar panel through a live preview, a set of switches and a gallery of
 * further tiles. The board, switches, buttons and gallery only write to InterfaceSettings; its
 * preferencesChanged signal then runs refresh, which brings all of these parts in line with the
 * stored preferences. refresh uses the widgets without null checks, so the constructor calls it
 * last, once they all exist. A private layout places the settings beside the preview or under it,
 * depending on the width.
 */
#include "TALVORN/shell/tiles/MenuBarPanelBuilder.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/tiles/TileBoard.h"
#include "TALVORN/shell/tiles/TileGallery.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// One switch of the settings card. The option is what a toggle writes, and the member pointer is
// where refresh reads the same setting back, so the two must name the same part of the panel.
struct SectionRow {
    const char* title;
    const char* hint;
    InterfaceSettings::PanelOption option;
    // Three states: on, off, or empty for never chosen. refresh shows empty as on, but Reset tells
    // it apart from an explicit on.
    std::optional<bool> InterfacePreferences::*field;
};

// The constructor makes the switches in this order and refresh pairs them with these rows by
// index, so both have to run over the same table.
const SectionRow sectionRows[] = {
    {"Search", "Find tools and actions by name.", InterfaceSettings::PanelOption::search, &InterfacePreferences::panelSearch},
    {"Running now", "Keep Awake, recordings, rules: whatever is changing the computer.", InterfaceSettings::PanelOption::now,
     &InterfacePreferences::panelNow},
    {"Now Playing", "The song with play and skip, when Sound shows it.", InterfaceSettings::PanelOption::nowPlaying,
     &InterfacePreferences::panelNowPlaying},
};

// Qt 6.4 compares two empty lists with memcmp on null pointers, which the sanitizer stops on.
bool sameTiles(const QList<ControlTile>& left, const QList<ControlTile>& right) {
    // Order counts: the same tiles in another sequence are not the same.
    return left.size() == right.size() && (left.isEmpty() || left == right);
}

QWidget* previewLine(const QString& text, qreal pixels) {
    auto* line = new KitText(text, KitFont::make(pixels, QFont::Normal), KitSystemColors::secondaryLabel());
    return line;
}

// Wrapped text grows taller as it gets narrower, so the height is asked for at the given width
// where the item supports that; other items give their hinted height.
int heightAt(const QLayoutItem& item, int width) {
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

// The preview at its own width with the settings beside it while the settings keep a readable width,
// and the settings under the preview when they would not: a box layout squeezed below its minimum
// (the page gives its column the window's width, whatever that column asks for) draws the two over
// each other.
class PreviewAndSettingsLayout final : public QLayout {
public:
    // The preview becomes item 0 and the settings item 1, and the geometry code below relies on
    // those positions.
    PreviewAndSettingsLayout(QWidget* preview, QWidget* settings, int gap)
        : m_gap(gap) {
        setContentsMargins(0, 0, 0, 0);
        addWidget(preview);
        addWidget(settings);
    }
    // takeAt returns null once the list is empty, which ends the loop. This deletes the layout
    // items, not the widgets they hold; those belong to their parent widget.
    ~PreviewAndSettingsLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    // With a preview 480 wide, a gap of 24 and settings that need no more than 320, the limit is
    // 824: at 824 the two stand side by side, at 823 the settings go under. heightForWidth and
    // setGeometry both ask here, so the height reserved fits the arrangement drawn.
    bool beside(int width) const {
        return width >= previewWidth() + m_gap + std::max(MenuBarPanelBuilder::settingsMinimumWidth,
                                                           m_items[1]->minimumSize().width());
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // Gives null past the end, which is how Qt's layout code finds the end of the items.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Beside each other the taller part decides; stacked, the heights and the gap add up. A
    // preview 400 high over settings 200 high with a gap of 24 needs 624.
    int heightForWidth(int width) const override {
        const int preview = heightAt(*m_items[0], previewWidth());
        if (beside(width))
            return std::max(preview, heightAt(*m_items[1], width - previewWidth() - m_gap));
        return preview + m_gap + heightAt(*m_items[1], width);
    }
    QSize sizeHint() const override {
        const int width = previewWidth() + m_gap + std::max(MenuBarPanelBuilder::settingsMinimumWidth,
                                                            m_items[1]->sizeHint().width());
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override {
        // The wider of the two rather than their sum, so the layout may shrink until it has to
        // stack. This width is always below the limit in beside, so the height returned is that of
        // the stacked form.
        const int width = std::max(previewWidth(), m_items[1]->minimumSize().width());
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        // The code below reads both items, and takeAt may have removed one.
        if (m_items.size() < 2)
            return;
        const int preview = heightAt(*m_items[0], previewWidth());
        m_items[0]->setGeometry(QRect(rect.topLeft(), QSize(previewWidth(), preview)));
        if (beside(rect.width())) {
            const int x = rect.left() + previewWidth() + m_gap;
            // QRect::right() is the last column inside the rectangle, hence the 1. For a rectangle
            // from 0 with width 1000, x is 504 and the settings get 1000 - 504 = 496, the same
            // width that heightForWidth reckons with.
            const int width = rect.right() + 1 - x;
            m_items[1]->setGeometry(QRect(x, rect.top(), width, heightAt(*m_items[1], width)));
        } else {
            const int y = rect.top() + preview + m_gap;
            m_items[1]->setGeometry(QRect(rect.left(), y, rect.width(), heightAt(*m_items[1], rect.width())));
        }
    }

private:
    int previewWidth() const { return m_items[0]->sizeHint().width(); }

    QList<QLayoutItem*> m_items;
    int m_gap;
};

} // namespace

// The rows are copied out of the span, so hiddenTiles can go on searching them after the caller's
// storage is gone.
MenuBarPanelBuilder::MenuBarPanelBuilder(AppModel& model, InterfaceSettings& interface,
                                         std::span<const ControlTileView::Row> rows, QWidget* parent)
    : QWidget(parent), m_model(model), m_interface(&interface), m_rows(rows.begin(), rows.end()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The preview: a picture of the panel whose tiles are live and edited in place.
    auto* preview = new QFrame;
    preview->setObjectName(QStringLiteral("panelPreview"));
    // Wider than the panel's 360: the editing board's frames and buttons take room from every cell, and
    // the tiles must show their texts whole as they do in the panel.
    preview->setFixedWidth(previewWidth);
    preview->setStyleSheet(QStringLiteral("#panelPreview { border: 1px solid rgba(128,128,128,0.25); border-radius: 20px; }"));
    auto* previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(12, 12, 12, 12);
    previewColumn->setSpacing(12);
    m_search = previewLine(QStringLiteral("Search tools and actions"), 13);
    previewColumn->addWidget(m_search);
    m_now = previewLine(QStringLiteral("What's running shows here"), 11);
    previewColumn->addWidget(m_now);
    // The board reports an edited list through the callback, which only stores it. The list comes
    // back through refresh and setTiles, as it does for changes made elsewhere.
    m_board = new TileBoard(
        model, true, ControlTileView::compactRowHeight + TileBoard::compactEditingReach, 8, [this](const QList<ControlTile>& tiles) {
            if (m_interface)
                (void)m_interface->setPanelTiles(tiles);
        },
        {}, m_rows);
    // Editing stays on for good, as arranging tiles is this board's whole purpose.
    m_board->setEditing(true);
    previewColumn->addWidget(m_board);
    m_empty = new KitText(QStringLiteral("No tiles yet. Add some below."), KitFont::make(12, QFont::Normal),
                          KitSystemColors::secondaryLabel());
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(60);
    previewColumn->addWidget(m_empty);
    m_nowPlaying = previewLine(QStringLiteral("Now Playing"), 13);
    previewColumn->addWidget(m_nowPlaying);
    previewColumn->addWidget(previewLine(QStringLiteral("Open TALVORN"), 12));

    // The layout below handles exactly two items, so the text, card and buttons are gathered in
    // one widget.
    auto* settingsHost = new QWidget;
    auto* settings = new QVBoxLayout(settingsHost);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(12);
    settings->addWidget(new KitText(QStringLiteral("Arrange it like Home: drag a tile by its handle, ◀ ▶ moves it one "
                                                   "place, the red button removes it. Home keeps its own tiles."),
                                    KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    auto* card = new V3Card(16);
    for (const SectionRow& row : sectionRows) {
        // The list is still empty for the first row, so dividers fall between rows only: three
        // rows get two.
        if (!m_sections.isEmpty())
            card->addContent(new KitDivider);
        // The initial on is a placeholder; refresh sets the stored value at the end of the
        // constructor.
        auto* option = V3OptionRow::withSwitch(QString::fromUtf8(row.title), QString::fromUtf8(row.hint), true);
        connect(option, &V3OptionRow::toggled, this, [this, which = row.option](bool on) {
            if (m_interface)
                (void)m_interface->setPanelOption(which, on);
        });
        card->addContent(option);
        m_sections.append(option);
    }
    settings->addWidget(card);
    auto* buttons = new QHBoxLayout;
    auto* useHome = new KitBorderedButton(QStringLiteral("Use Home's Tiles"));
    useHome->setToolTip(QStringLiteral("Copy the tiles and order from Home"));
    connect(useHome, &QAbstractButton::clicked, this, &MenuBarPanelBuilder::useHomeTiles);
    m_useHome = useHome;
    auto* resetButton = new KitBorderedButton(QStringLiteral("Reset"));
    connect(resetButton, &QAbstractButton::clicked, this, &MenuBarPanelBuilder::reset);
    m_reset = resetButton;
    buttons->addWidget(useHome);
    buttons->addWidget(resetButton);
    buttons->addStretch(1);
    settings->addLayout(buttons);
    settings->addStretch(1);
    column->addLayout(new PreviewAndSettingsLayout(preview, settingsHost, previewGap));

    column->addWidget(new KitText(QStringLiteral("Add to the panel"), KitFont::make(15, QFont::Bold, KitFont::Design::rounded),
                                  KitSystemColors::label()));
    // Keeps the gallery's place at the foot of the column, since refresh replaces the gallery
    // itself each time.
    m_gallerySlot = new QWidget;
    auto* slot = new QVBoxLayout(m_gallerySlot);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_gallerySlot);

    connect(&interface, &InterfaceSettings::preferencesChanged, this, &MenuBarPanelBuilder::refresh);
    refresh();
}

QList<ControlTile> MenuBarPanelBuilder::hiddenTiles() const {
    QList<ControlTile> hidden;
    if (!m_interface)
        return hidden;
    const QList<ControlTile>& panel = m_interface->preferences().panelTiles;
    // Walking the catalogue instead of the panel keeps its order. With a catalogue of A, B and C,
    // B in the panel and no row for C, the result is A alone.
    for (const ControlTile tile : allControlTiles()) {
        if (!panel.contains(tile) && ControlTileView::findRow(m_rows, tile))
            hidden.append(tile);
    }
    return hidden;
}

// Appends at the end by building a new list, leaving the stored one to the settings. The gallery
// offers only what hiddenTiles returns, so a tile added from there is not in the panel yet.
void MenuBarPanelBuilder::addTile(ControlTile tile) {
    if (m_interface)
        (void)m_interface->setPanelTiles(m_interface->preferences().panelTiles + QList<ControlTile>{tile});
}

void MenuBarPanelBuilder::useHomeTiles() {
    if (!m_interface)
        return;
    // When Home has no list of its own, the panel's present tiles are passed back and stay as they
    // are. value_or returns a copy, so the argument does not refer into the preferences while they
    // are being changed.
    const InterfacePreferences& preferences = m_interface->preferences();
    (void)m_interface->setPanelTiles(preferences.homeTiles.value_or(preferences.panelTiles));
}

void MenuBarPanelBuilder::reset() {
    if (m_interface)
        (void)m_interface->resetPanel();
}

void MenuBarPanelBuilder::refresh() {
    if (!m_interface)
        return;
    const InterfacePreferences& preferences = m_interface->preferences();
    m_board->setTiles(preferences.panelTiles);
    m_empty->setVisible(preferences.panelTiles.isEmpty());
    m_search->setVisible(preferences.panelSearch.value_or(true));
    m_now->setVisible(preferences.panelNow.value_or(true));
    m_nowPlaying->setVisible(preferences.panelNowPlaying.value_or(true));
    for (qsizetype index = 0; index < m_sections.size(); ++index) {
        // Without the blocker, setting the switch could reach the toggled handler, which would
        // write the value just read back to the settings and turn a never chosen option into an
        // explicit one.
        const QSignalBlocker blocker(m_sections[index]);
        m_sections[index]->setChecked((preferences.*(sectionRows[index].field)).value_or(true));
    }
    // Copying has an effect only if Home has its own tiles and they differ from the panel's in
    // content or order.
    m_useHome->setEnabled(preferences.homeTiles && !sameTiles(*preferences.homeTiles, preferences.panelTiles));
    // The options must be empty, not merely on. Switching Search off and on again looks like the
    // default but leaves an explicit value, so Reset stays enabled to clear it.
    const bool standard = sameTiles(preferences.panelTiles, defaultPanelTiles()) && !preferences.panelSearch &&
                          !preferences.panelNow && !preferences.panelNowPlaying;
    m_reset->setEnabled(!standard);

    if (m_gallery) {
        // The deletion below waits for the event loop, and until then the old gallery would show
        // in the slot together with the new one.
        m_gallery->hide();
        // A gallery card's click may have led here.
        m_gallery->deleteLater();
        m_gallery = nullptr;
    }
    // Made anew from the current hidden tiles, so a tile just added disappears from it and a tile
    // just removed from the panel turns up.
    m_gallery = new TileGallery(hiddenTiles(), 180,
                                QStringLiteral("Every control is already in the panel. Remove one to see it here again."),
                                [this](ControlTile tile) { addTile(tile); });
    m_gallerySlot->layout()->addWidget(m_gallery);
}

} // namespace talvorn
