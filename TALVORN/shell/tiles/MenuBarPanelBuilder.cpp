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

namespace talvorn {

namespace {

struct SectionRow {
    const char* title;
    const char* hint;
    InterfaceSettings::PanelOption option;
    std::optional<bool> InterfacePreferences::*field;
};

const SectionRow sectionRows[] = {
    {"Search", "Find tools and actions by name.", InterfaceSettings::PanelOption::search, &InterfacePreferences::panelSearch},
    {"Running now", "Keep Awake, recordings, rules: whatever is changing the computer.", InterfaceSettings::PanelOption::now,
     &InterfacePreferences::panelNow},
    {"Now Playing", "The song with play and skip, when Sound shows it.", InterfaceSettings::PanelOption::nowPlaying,
     &InterfacePreferences::panelNowPlaying},
};

// Qt 6.4 compares two empty lists with memcmp on null pointers, which the sanitizer stops on.
bool sameTiles(const QList<ControlTile>& left, const QList<ControlTile>& right) {
    return left.size() == right.size() && (left.isEmpty() || left == right);
}

QWidget* previewLine(const QString& text, qreal pixels) {
    auto* line = new KitText(text, KitFont::make(pixels, QFont::Normal), KitSystemColors::secondaryLabel());
    return line;
}

} // namespace

MenuBarPanelBuilder::MenuBarPanelBuilder(AppModel& model, InterfaceSettings& interface,
                                         std::span<const ControlTileView::Row> rows, QWidget* parent)
    : QWidget(parent), m_model(model), m_interface(&interface), m_rows(rows.begin(), rows.end()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* top = new QHBoxLayout;
    top->setSpacing(24);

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
    m_board = new TileBoard(
        model, true, ControlTileView::compactRowHeight + TileBoard::compactEditingReach, 8, [this](const QList<ControlTile>& tiles) {
            if (m_interface)
                (void)m_interface->setPanelTiles(tiles);
        },
        {}, m_rows);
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
    top->addWidget(preview, 0, Qt::AlignTop);

    auto* settings = new QVBoxLayout;
    settings->setSpacing(12);
    settings->addWidget(new KitText(QStringLiteral("Arrange it like Home: drag a tile by its handle, ◀ ▶ moves it one "
                                                   "place, the red button removes it. Home keeps its own tiles."),
                                    KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    auto* card = new V3Card(16);
    for (const SectionRow& row : sectionRows) {
        if (!m_sections.isEmpty())
            card->addContent(new KitDivider);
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
    top->addLayout(settings, 1);
    column->addLayout(top);

    column->addWidget(new KitText(QStringLiteral("Add to the panel"), KitFont::make(15, QFont::Bold, KitFont::Design::rounded),
                                  KitSystemColors::label()));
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
    for (const ControlTile tile : allControlTiles()) {
        if (!panel.contains(tile) && ControlTileView::findRow(m_rows, tile))
            hidden.append(tile);
    }
    return hidden;
}

void MenuBarPanelBuilder::addTile(ControlTile tile) {
    if (m_interface)
        (void)m_interface->setPanelTiles(m_interface->preferences().panelTiles + QList<ControlTile>{tile});
}

void MenuBarPanelBuilder::useHomeTiles() {
    if (!m_interface)
        return;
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
        const QSignalBlocker blocker(m_sections[index]);
        m_sections[index]->setChecked((preferences.*(sectionRows[index].field)).value_or(true));
    }
    m_useHome->setEnabled(preferences.homeTiles && !sameTiles(*preferences.homeTiles, preferences.panelTiles));
    const bool standard = sameTiles(preferences.panelTiles, defaultPanelTiles()) && !preferences.panelSearch &&
                          !preferences.panelNow && !preferences.panelNowPlaying;
    m_reset->setEnabled(!standard);

    if (m_gallery) {
        m_gallery->hide();
        // A gallery card's click may have led here.
        m_gallery->deleteLater();
        m_gallery = nullptr;
    }
    m_gallery = new TileGallery(hiddenTiles(), 180,
                                QStringLiteral("Every control is already in the panel. Remove one to see it here again."),
                                [this](ControlTile tile) { addTile(tile); });
    m_gallerySlot->layout()->addWidget(m_gallery);
}

} // namespace talvorn
