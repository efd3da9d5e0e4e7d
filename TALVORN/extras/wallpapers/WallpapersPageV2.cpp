/*
 * Builds the wallpaper page from three sections and an options sheet, and keeps them in step with
 * one WallpaperController. Clicks call the controller; its signals come back to the refresh
 * methods, which read its state again and update or rebuild the widgets. The page itself remembers
 * the selected collection and the list of pictures last shown. The build methods must run before
 * the first refresh, because they create the widgets that it fills. Showing the page runs
 * appear(), which settles the collection, asks for its pictures and has the current desktop looked
 * up again.
 */
#include "TALVORN/extras/wallpapers/WallpapersPageV2.h"

#include "TALVORN/extras/wallpapers/AppearanceSlot.h"
#include "TALVORN/extras/wallpapers/DisplayWallpaperCard.h"
#include "TALVORN/extras/wallpapers/StudioOutput.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperPageLook.h"
#include "TALVORN/extras/wallpapers/WallpaperStudioCard.h"
#include "TALVORN/extras/wallpapers/WallpaperTile.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SheetHeading.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/appearance/Appearance.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Ties together the section entry, openSheet, sheetContent and openOptions(). With differing ids
// the sheet would open with an empty widget.
const QString optionsID = QStringLiteral("options");

// There is no default case, so a compiler can warn when a new kind has no symbol here; such a kind
// would get an empty name.
QString chipSymbol(WallpaperCollection::Kind kind) {
    switch (kind) {
    case WallpaperCollection::Kind::favorites:
        return QStringLiteral("star.fill");
    case WallpaperCollection::Kind::system:
        return QStringLiteral("display");
    case WallpaperCollection::Kind::folder:
        return QStringLiteral("folder.fill");
    }
    return {};
}

struct FitChoice {
    WallpaperFit fit;
    const char* symbol;
    const char* label;
};

// The order is that of the buttons in the sheet, and optionsSheet() pairs button and entry by
// index when it marks the chosen fit.
constexpr FitChoice fitChoices[] = {
    {WallpaperFit::fill, "rectangle.fill", "Fill"},
    {WallpaperFit::fit, "rectangle.center.inset.filled", "Fit"},
    {WallpaperFit::stretch, "arrow.left.and.right", "Stretch"},
    {WallpaperFit::center, "square.dashed.inset.filled", "Center"},
};

// The order must match the labels of the "Every" control in optionsSheet(), because only the index
// links them: index 2 is "3 hours" there and threeHours here.
constexpr WallpaperInterval intervals[] = {WallpaperInterval::quarter, WallpaperInterval::hour,
                                           WallpaperInterval::threeHours, WallpaperInterval::day};

// One of the four fit buttons: the symbol over the label on a rounded fill, the chosen one white on the
// page's selection colour.
class FitButton final : public QAbstractButton {
public:
    FitButton(const FitChoice& choice, QWidget* parent) : QAbstractButton(parent), m_choice(choice) {
        setText(QString::fromUtf8(choice.label));
        setCheckable(true);
        setMinimumHeight(58);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {80, 58}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto look = KitEnvironment::appearance(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? wallpapersSelection().resolve(look) : V3Palette::track().resolve(look));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        const QColor content = isChecked() ? QColor(Qt::white) : KitSystemColors::label().resolve(look);
        const qreal side = KitSymbols::sideForFont(16);
        const QFont font = KitFont::make(12, QFont::DemiBold);
        const qreal textHeight = QFontMetrics(font).height();
        // Centres symbol, gap of 5 and label as one block. With a height of 58, a symbol of 20 and
        // a text height of 15, top is (58 - 20 - 5 - 15) / 2 = 9, which leaves 9 below the label
        // too.
        const qreal top = (height() - side - 5 - textHeight) / 2;
        KitSymbols::paint(painter, QRectF((width() - side) / 2, top, side, side), QString::fromUtf8(m_choice.symbol),
                          side, content);
        painter.setFont(font);
        painter.setPen(content);
        painter.drawText(QRectF(0, top + side + 5, width(), textHeight), Qt::AlignCenter, text());
    }

private:
    FitChoice m_choice;
};

// The sheet's column, never squeezed below what its rows need at its width: the sheet's scroll view
// would otherwise press the rows together rather than scroll.
class SheetColumn final : public QWidget {
public:
    // The needed height is worked out again when the width changes or a child asks for a new
    // layout, since wrapped text grows taller as the column gets narrower.
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && layout()) {
            const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                             : layout()->totalSizeHint().height();
            // Setting the minimum starts another layout pass, which leads back here. The
            // comparison ends that round once the height has settled.
            if (needed != minimumHeight())
                setMinimumHeight(needed);
        }
        return handled;
    }
};

QWidget* titledRow(const QString& title, QWidget* control, QWidget* parent) {
    return new V3OptionRow(title, std::nullopt, control, parent);
}

} // namespace

// m_wallpapers is read from m_dependencies, not from the parameter, which has been moved from by
// then. So m_dependencies has to be initialised first.
WallpapersPageV2::WallpapersPageV2(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)), m_wallpapers(m_dependencies.wallpapers),
      m_selected(WallpaperCollection::systemID) {
    setObjectName(QStringLiteral("WallpapersPage"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);
    column->addWidget(new KitText(
        QStringLiteral("Make your own in a few clicks, or pick one from the system or your folders. Change it by hand, "
                       "on a schedule, or with light and dark."),
        V3Palette::detail(), KitSystemColors::secondaryLabel(), body));
    column->addWidget(buildDesktop());
    column->addWidget(buildMake());
    column->addWidget(buildPick());
    column->addStretch();

    constexpr TalvornDestination destination = TalvornDestination::wallpapers;
    V3Page::Inputs inputs;
    inputs.destination = V3PageDestination{destinationName(destination), destinationTitle(destination),
                                           destinationSymbol(destination), destinationCategory(destination)};
    // The first three ids repeat those the build methods give to their V3Section and have to be
    // changed together with them. "Options" has no section in the body; its id leads to the sheet
    // instead.
    inputs.sections = {
        {QStringLiteral("desktop"), QStringLiteral("On your desktop"), QStringLiteral("display"), true},
        {QStringLiteral("make"), QStringLiteral("Make your own"), QStringLiteral("wand.and.stars"), true},
        {QStringLiteral("pick"), QStringLiteral("Pick a picture"), QStringLiteral("photo.on.rectangle"), true},
        {optionsID, QStringLiteral("Options"), QStringLiteral("slider.horizontal.3"), false},
    };
    inputs.openSheet = [this](const V3SectionItem& item) {
        if (item.id == optionsID)
            openOptions();
    };
    inputs.content = body;
    // Each request for the options builds a new sheet. An id that isn't known gets an empty
    // widget, never null.
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        return sheet.id == optionsID ? optionsSheet() : new QWidget;
    };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // Only the cards are refreshed here, because each tile listens to currentChanged itself and
    // repaints its own ring.
    connect(&m_wallpapers, &WallpaperController::currentChanged, this, &WallpapersPageV2::refreshCards);
    connect(&m_wallpapers, &WallpaperController::previousChanged, this, &WallpapersPageV2::refreshDesktop);
    connect(&m_wallpapers, &WallpaperController::messageChanged, this, &WallpapersPageV2::refreshDesktop);
    connect(&m_wallpapers, &WallpaperController::preferencesChanged, this, &WallpapersPageV2::refreshDesktop);
    // The chips are built from the collections, and the tooltip of "Next Picture" names one of
    // them, so both have to follow.
    connect(&m_wallpapers, &WallpaperController::collectionsChanged, this, [this] {
        refreshChips();
        refreshDesktop();
    });
    connect(&m_wallpapers, &WallpaperController::picturesChanged, this, &WallpapersPageV2::refreshPictures);
    connect(&m_wallpapers, &WallpaperController::loadingChanged, this, &WallpapersPageV2::refreshPictures);
    // The signals tell only of later changes, so everything is filled once here. No pictures are
    // asked for yet; that waits for appear().
    refreshDesktop();
    refreshCards();
    refreshChips();
    refreshPictures();
}

QWidget* WallpapersPageV2::buildDesktop() {
    auto* trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_changeBack = KitBorderedButton::acting(QStringLiteral("Change Back"), this, [this] { m_wallpapers.restorePrevious(); });
    m_next = KitBorderedButton::acting(QStringLiteral("Next Picture"), this, [this] { m_wallpapers.changeNow(); });
    buttons->addWidget(m_changeBack);
    buttons->addWidget(m_next);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    // The grid keeps to the leading edge in a row of its own, so its height follows the width it has.
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(0, 0, 0, 0);
    m_cards = new QWidget(content);
    // The grid becomes the layout of m_cards, and refreshCards() adds new cards through
    // m_cards->layout().
    new EqualGrid(240, 12, 3, m_cards);
    // The cards take all the width up to their maximum. When refreshCards() limits a single card
    // to 360, the stretch after it takes the rest and the card stays at the leading edge.
    cardRow->addWidget(m_cards, 1);
    cardRow->addStretch(0);
    stack->addLayout(cardRow);
    m_message = new KitText(QString(), V3Palette::detail(), KitSystemColors::secondaryLabel(), content);
    stack->addWidget(m_message);
    return new V3Section(QStringLiteral("desktop"), QStringLiteral("On your desktop"), content, trailing);
}

QWidget* WallpapersPageV2::buildMake() {
    const QString folder = m_dependencies.studioFolder.isEmpty() ? StudioOutput::folder() : m_dependencies.studioFolder;
    m_studio = new WallpaperStudioCard(WallpaperStudioCard::Dependencies{
        m_wallpapers, m_dependencies.defaults,
        // The grid then shows the studio's folder, where the new picture is.
        [this, folder](const QString&) {
            // A folder listed before this picture was saved is listed again, so the picture shows.
            const bool listed = m_wallpapers.pictures().contains(folder);
            // `listed` is read before this call because select() itself asks for the folder's
            // pictures, which may already fill the entry. For a folder not listed before, that
            // request is enough; only one that was listed needs the forced load below.
            select(folder);
            const auto& collections = m_wallpapers.collections();
            if (const auto found = std::ranges::find(collections, folder, &WallpaperCollection::id);
                listed && found != collections.end())
                m_wallpapers.loadPictures(*found, true);
        },
        folder, m_dependencies.studioOutputSize,
        m_dependencies.mainDisplay, m_dependencies.random});
    return new V3Section(QStringLiteral("make"), QStringLiteral("Make your own"), m_studio, nullptr);
}

QWidget* WallpapersPageV2::buildPick() {
    auto* add = KitBorderedButton::acting(QStringLiteral("Add Folder…"), this, [this] { addFolder(); });
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // The chips sit in a scroll area of fixed height without bars, so many folders make the row
    // scroll sideways and don't widen the page.
    auto* scroller = new QScrollArea(content);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setFixedHeight(36);
    m_chipRow = new QWidget;
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // This stretch stays last and pushes the chips to the leading edge; refreshChips() inserts
    // them in front of it.
    chips->addStretch();
    scroller->setWidget(m_chipRow);
    stack->addWidget(scroller);

    // Holds the grid with its count, the progress bar and the empty note together;
    // refreshPictures() decides which of them show.
    m_pictureArea = new QWidget(content);
    auto* area = new QVBoxLayout(m_pictureArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(12);
    m_grid = new QWidget(m_pictureArea);
    new EqualGrid(170, 12, 12, m_grid);
    area->addWidget(m_grid);
    m_count = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), m_pictureArea);
    area->addWidget(m_count);
    m_progress = new QProgressBar(m_pictureArea);
    // An empty range makes the bar a busy indicator, as nothing here tells how far the listing has
    // come.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progress->setMinimumHeight(8);
    area->addWidget(m_progress, 0, Qt::AlignCenter);
    auto* emptyAction = new V2Button(QStringLiteral("Add Folder…"), std::nullopt, V2Button::Role::primary,
                                     wallpapersSelection());
    connect(emptyAction, &QAbstractButton::clicked, this, [this] { addFolder(); });
    m_empty = new V2Empty(QStringLiteral("photo"), QString(), emptyAction, m_pictureArea);
    area->addWidget(m_empty);
    stack->addWidget(m_pictureArea);
    return new V3Section(QStringLiteral("pick"), QStringLiteral("Pick a picture"), content, add);
}

void WallpapersPageV2::refreshDesktop() {
    m_changeBack->setVisible(!m_wallpapers.previous().isEmpty());
    const auto& collections = m_wallpapers.collections();
    // The preferences hold only an id. When no collection has it, the tooltip falls back to the
    // name "Favorites".
    const auto rotation = std::ranges::find(collections, m_wallpapers.preferences().rotationCollection,
                                            &WallpaperCollection::id);
    const QString name = rotation != collections.end() ? rotation->name : QStringLiteral("Favorites");
    m_next->setToolTip(QStringLiteral("A picture from \u201C%1\u201D").arg(name));
    KitAnnouncement::showMessage(*m_message, m_wallpapers.message());
}

void WallpapersPageV2::refreshCards() {
    const QList<platform::DesktopScreen> screens = m_wallpapers.screens();
    QList<DisplayWallpaperCard*> cards = displayCards();
    // One card per display, kept while the display stays, so a preview reloads only where it changed.
    while (cards.size() > screens.size())
        delete cards.takeLast();
    // Cards and displays are paired by position. Going from three displays to two deletes the last
    // card, and going from one to two adds a card at the end. A kept card is still given its
    // screen again, because another display may now be at its position.
    for (qsizetype index = 0; index < screens.size(); ++index) {
        if (index >= cards.size()) {
            auto* card = new DisplayWallpaperCard(screens[index], m_wallpapers, m_cards);
            m_cards->layout()->addWidget(card);
            cards.append(card);
        }
        cards[index]->setScreen(screens[index]);
        cards[index]->setPath(m_wallpapers.currentPath(screens[index].display));
    }
    // A single display gets a card between 240 and 360 wide. In any other case both limits are
    // lifted and the grid alone shares out the width.
    m_cards->setMaximumWidth(screens.size() == 1 ? 360 : QWIDGETSIZE_MAX);
    m_cards->setMinimumWidth(screens.size() == 1 ? 240 : 0);
}

void WallpapersPageV2::refreshChips() {
    // chips() returns a list of its own, so deleting while going through it is fine. Deleting at
    // once, not later, also means that the next chips() call finds only the new ones.
    for (DSChip* chip : chips())
        delete chip;
    auto* row = static_cast<QHBoxLayout*>(m_chipRow->layout());
    int at = 0;
    for (const WallpaperCollection& collection : m_wallpapers.collections()) {
        auto* chip = new DSChip(collection.name, chipSymbol(collection.kind), collection.id == m_selected, m_chipRow);
        chip->setTint(wallpapersSelection());
        // select() reads this id to move the selection from chip to chip without building the row
        // again.
        chip->setProperty("collection", collection.id);
        // The id is copied because `collection` refers into the controller's list, which can
        // change before the click comes.
        connect(chip, &QAbstractButton::clicked, this, [this, id = collection.id] { select(id); });
        // Only folders can be removed or looked through again, so the favourites and the system
        // pictures get no menu.
        if (collection.kind == WallpaperCollection::Kind::folder) {
            chip->setContextMenuPolicy(Qt::CustomContextMenu);
            // This `at` is the pointer's position inside the chip, not the insertion index
            // outside, and has to be mapped to the screen before the menu opens there.
            connect(chip, &QWidget::customContextMenuRequested, this, [this, chip, id = collection.id](const QPoint& at) {
                QMenu* menu = makeFolderMenu(id, chip);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(chip->mapToGlobal(at));
            });
        }
        row->insertWidget(at++, chip);
    }
}

void WallpapersPageV2::refreshPictures() {
    // A collection that hasn't been listed yet gives an empty list, just like one without
    // pictures. isLoading() decides further down what the user is told.
    const QStringList pictures = m_wallpapers.pictures().value(m_selected);
    // The tiles are rebuilt only when the list differs, in content or in order. A mere change of
    // the loading state, or a new listing with the same result, keeps the tiles and the thumbnails
    // they already hold.
    if (m_shownPictures != pictures) {
        m_shownPictures = pictures;
        for (WallpaperTile* tile : tiles())
            delete tile;
        for (const QString& path : pictures)
            m_grid->layout()->addWidget(new WallpaperTile(path, m_wallpapers, m_dependencies.reveal, m_grid));
    }
    // With pictures, the grid and count show, even while more are loading. Without any, it is
    // either the progress bar, while loading, or the empty note, never both.
    const bool any = !pictures.isEmpty();
    m_grid->setVisible(any);
    m_count->setVisible(any);
    m_count->setText(QString::number(pictures.size())
                     + QStringLiteral(" pictures · click one to set it · right-click for more"));
    m_progress->setVisible(!any && m_wallpapers.isLoading());
    m_empty->setVisible(!any && !m_wallpapers.isLoading());
    const bool favorites = m_selected == WallpaperCollection::favoritesID;
    // Starring a picture is what fills the favourites, so their note speaks of that and not of
    // folders.
    m_empty->textView()->setText(favorites ? QStringLiteral("Star pictures you like. They collect here, ready to change to.")
                                           : QStringLiteral("No pictures here. Add a folder with your own."));
    m_empty->tile()->setSymbol(favorites ? QStringLiteral("star") : QStringLiteral("photo"));
}

void WallpapersPageV2::select(const QString& collection) {
    // Set before anything else, because refreshPictures() reads it, also when a signal calls it
    // during loadPictures().
    m_selected = collection;
    for (DSChip* chip : chips())
        chip->setSelected(chip->property("collection").toString() == collection);
    const auto& collections = m_wallpapers.collections();
    // An id that isn't among the collections loads nothing; the grid then shows whatever list is
    // held under it, or the empty note.
    if (const auto found = std::ranges::find(collections, collection, &WallpaperCollection::id); found != collections.end())
        m_wallpapers.loadPictures(*found, false);
    // Called directly because pictures already held may bring no signal, and the grid has to
    // change to the new collection all the same.
    refreshPictures();
}

// A chooser given in the dependencies takes the place of the folder panel. No answer and an empty
// path are treated alike: nothing is added and the selection stays.
void WallpapersPageV2::addFolder() {
    std::optional<QString> folder;
    if (m_dependencies.chooseFolder) {
        folder = m_dependencies.chooseFolder();
    } else {
        folder = FolderPanel{QStringLiteral("Choose a folder with pictures. TALVORN only reads it."), QStringLiteral("Add")}
                     .choose(this);
    }
    if (!folder || folder->isEmpty())
        return;
    // This comes first because select() looks the folder up among the controller's collections,
    // and its path serves as the id there.
    m_wallpapers.addFolder(*folder);
    select(*folder);
}

void WallpapersPageV2::removeFolder(const QString& folder) {
    m_wallpapers.removeFolder(folder);
    m_wallpapers.forgetPictures(folder);
    // Goes back to the system pictures whichever collection was selected, so m_selected can't keep
    // the id of the removed folder.
    select(WallpaperCollection::systemID);
}

QMenu* WallpapersPageV2::makeFolderMenu(const QString& folder, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Show in File Manager"), menu, [this, folder] {
        if (m_dependencies.reveal)
            m_dependencies.reveal(folder);
    });
    menu->addAction(QStringLiteral("Look Again"), menu, [this, folder] {
        // Looked up when the entry is chosen, not when the menu is built, as the collections may
        // have changed in between; a folder that is gone is skipped. The `true` forces a new
        // listing, where select() passes false.
        const auto& collections = m_wallpapers.collections();
        if (const auto found = std::ranges::find(collections, folder, &WallpaperCollection::id); found != collections.end())
            m_wallpapers.loadPictures(*found, true);
    });
    menu->addAction(QStringLiteral("Remove from TALVORN"), menu, [this, folder] { removeFolder(folder); });
    return menu;
}

void WallpapersPageV2::appear() {
    // Runs at every show: with at least one favourite, a page left on the system pictures comes
    // back on the favourites, while a selected folder stays selected.
    if (!m_wallpapers.preferences().favorites.isEmpty() && m_selected == WallpaperCollection::systemID)
        m_selected = WallpaperCollection::favoritesID;
    select(m_selected);
    m_wallpapers.refreshCurrent();
    // refreshCards() also reads the list of displays again, and here it does so without waiting
    // for currentChanged.
    refreshCards();
}

void WallpapersPageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appear();
}

void WallpapersPageV2::openOptions() {
    m_page->setSheet(PageSheet{optionsID, QStringLiteral("Options"), false});
}

bool WallpapersPageV2::showsProgress() const {
    // Asks for the bar's own state. isVisible() would also be false whenever the page around it
    // isn't on screen.
    return !m_progress->isHidden();
}

QList<DisplayWallpaperCard*> WallpapersPageV2::displayCards() const {
    // The children come in the order they were created, and refreshCards() relies on that to match
    // cards with displays by index.
    return m_cards->findChildren<DisplayWallpaperCard*>(Qt::FindDirectChildrenOnly);
}

QList<WallpaperTile*> WallpapersPageV2::tiles() const {
    return m_grid->findChildren<WallpaperTile*>(Qt::FindDirectChildrenOnly);
}

QList<DSChip*> WallpapersPageV2::chips() const {
    return m_chipRow->findChildren<DSChip*>(Qt::FindDirectChildrenOnly);
}

QWidget* WallpapersPageV2::optionsSheet() {
    auto* sheet = new SheetColumn;
    sheet->setObjectName(QStringLiteral("WallpaperOptions"));
    auto* groups = new QVBoxLayout(sheet);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(24);
    // Adds a heading with a card below it to the sheet and returns the card for the caller to
    // fill. Capturing by reference is fine, since it is called only while this method runs.
    const auto group = [&](const QString& title) {
        auto* box = new QWidget(sheet);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(V3SheetHeading::make(title, box));
        auto* card = new V3Card(16, box);
        stack->addWidget(card);
        groups->addWidget(box);
        return card;
    };
    // The handlers below capture this by reference, which binds them to the controller and not to
    // the local name, so they still work after this method has returned. They don't use the page
    // itself.
    WallpaperController& wallpapers = m_wallpapers;

    // How it fits.
    V3Card* fits = group(QStringLiteral("How it fits"));
    auto* fitRow = new QWidget(fits);
    auto* fitLayout = new QHBoxLayout(fitRow);
    fitLayout->setContentsMargins(0, 0, 0, 0);
    fitLayout->setSpacing(8);
    QList<FitButton*> fitButtons;
    for (const FitChoice& choice : fitChoices) {
        auto* button = new FitButton(choice, fitRow);
        button->setObjectName(QStringLiteral("fit-") + wallpaperFitName(choice.fit));
        connect(button, &QAbstractButton::clicked, sheet, [&wallpapers, fit = choice.fit] {
            // The new fit is stored first, so that the pictures are set again with it and not with
            // the old one.
            wallpapers.setFit(fit);
            wallpapers.reapplyCurrentPictures();
        });
        fitLayout->addWidget(button);
        fitButtons.append(button);
    }
    fits->addContent(fitRow);
    auto* colorRow = new QWidget(fits);
    colorRow->setObjectName(QStringLiteral("colorRow"));
    auto* colorLayout = new QHBoxLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(new KitText(QStringLiteral("Colour around the picture"), V3Palette::detail(),
                                       KitSystemColors::label(), colorRow));
    colorLayout->addStretch();
    auto* well = new WallpaperColorWell(QStringLiteral("Colour around the picture"), colorRow);
    colorLayout->addWidget(well);
    connect(well, &QAbstractButton::clicked, sheet, [&wallpapers, well] {
        // open() returns at once, so the dialog deletes itself on closing. The well is the
        // receiver of the answer: if the sheet goes first, a colour chosen afterwards is dropped.
        auto* dialog = new QColorDialog(well->color(), well->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QColorDialog::colorSelected, well, [&wallpapers](const QColor& color) {
            wallpapers.setColor(color);
            // The colour is stored in any case, but the pictures are set again only when the
            // present fit lets it be seen.
            if (WallpaperController::showsFillColor(wallpapers.preferences().fit))
                wallpapers.reapplyCurrentPictures();
        });
        dialog->open();
    });
    fits->addContent(colorRow);
    fits->addContent(new KitDivider(fits));
    const bool oneScreen = wallpapers.screens().size() < 2;
    std::optional<QString> sameHint;
    // The first case wins, so a desktop that can't set displays one by one says so even with a
    // single display. Without any screen the second hint is used, and two displays that can be set
    // separately get none. The hint is chosen once, when the sheet is built.
    if (!wallpapers.setsEachDisplay() && !wallpapers.screens().isEmpty())
        sameHint = QStringLiteral("This desktop keeps one picture for every display.");
    else if (oneScreen)
        sameHint = QStringLiteral("Matters when a second display is connected.");
    auto* same = V3OptionRow::withSwitch(QStringLiteral("Same picture on every display"), sameHint,
                                         wallpapers.preferences().sameOnAllDisplays, fits);
    connect(same, &V3OptionRow::toggled, sheet, [&wallpapers](bool on) { wallpapers.setSameOnAllDisplays(on); });
    fits->addContent(same);

    // Change by itself.
    V3Card* change = group(QStringLiteral("Change by itself"));
    // The switches below start as off; show() gives them their real state before the sheet is
    // returned.
    auto* rotates = V3OptionRow::withSwitch(QStringLiteral("Change the picture by itself"),
                                            QStringLiteral("Off until you turn it on."), false, change);
    connect(rotates, &V3OptionRow::toggled, sheet, [&wallpapers](bool on) { wallpapers.setRotates(on); });
    change->addContent(rotates);
    // All rows about the rotation share this widget, so that show() can hide or reveal them,
    // dividers included, with one call.
    auto* rotation = new QWidget(change);
    rotation->setObjectName(QStringLiteral("rotationRows"));
    auto* rotationRows = new QVBoxLayout(rotation);
    rotationRows->setContentsMargins(0, 0, 0, 0);
    rotationRows->setSpacing(0);
    rotationRows->addWidget(new KitDivider(rotation));
    auto* every = new KitSegmentedControl({QStringLiteral("15 min"), QStringLiteral("Hour"), QStringLiteral("3 hours"),
                                           QStringLiteral("Day")});
    connect(every, &KitSegmentedControl::currentIndexChanged, sheet, [&wallpapers](int index) {
        // Keeps the array access in bounds. An index of 4 is possible, because show() sets it when
        // the stored interval isn't one of the four.
        if (index >= 0 && index < int(std::size(intervals)))
            wallpapers.setInterval(intervals[index]);
    });
    rotationRows->addWidget(titledRow(QStringLiteral("Every"), every, rotation));
    rotationRows->addWidget(new KitDivider(rotation));
    QStringList collectionNames;
    for (const WallpaperCollection& collection : wallpapers.collections())
        collectionNames.append(collection.name);
    auto* from = new KitPicker(collectionNames);
    connect(from, &KitPicker::activated, sheet, [&wallpapers](int index) {
        // The list is read again at each pick, and an index past its present end is ignored.
        const auto& collections = wallpapers.collections();
        if (index >= 0 && index < collections.size())
            wallpapers.setRotationCollection(collections[index].id);
    });
    rotationRows->addWidget(titledRow(QStringLiteral("From"), from, rotation));
    rotationRows->addWidget(new KitDivider(rotation));
    auto* shuffle = V3OptionRow::withSwitch(QStringLiteral("Mix the order"), std::nullopt, false, rotation);
    connect(shuffle, &V3OptionRow::toggled, sheet, [&wallpapers](bool on) { wallpapers.setShuffle(on); });
    rotationRows->addWidget(shuffle);
    change->addContent(rotation);

    // Light and dark.
    V3Card* looks = group(QStringLiteral("Light and dark"));
    auto* follows = V3OptionRow::withSwitch(QStringLiteral("Switch with light and dark appearance"),
                                            QStringLiteral("One picture for the day look, one for the night look."),
                                            false, looks);
    connect(follows, &V3OptionRow::toggled, sheet, [&wallpapers](bool on) { wallpapers.setFollowsAppearance(on); });
    looks->addContent(follows);
    auto* pair = new QWidget(looks);
    auto* slotRow = new QHBoxLayout(pair);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->setSpacing(12);
    // Each slot writes its choice through its own callback, while show() hands it the stored path.
    // A change made from a tile's menu thus reaches the slot as well.
    auto* light = new AppearanceSlot(QStringLiteral("Light"), QStringLiteral("sun.max.fill"), wallpapers,
                                     [&wallpapers](const std::optional<QString>& path) { wallpapers.setLight(path); }, pair);
    light->setObjectName(QStringLiteral("lightSlot"));
    auto* dark = new AppearanceSlot(QStringLiteral("Dark"), QStringLiteral("moon.fill"), wallpapers,
                                    [&wallpapers](const std::optional<QString>& path) { wallpapers.setDark(path); }, pair);
    dark->setObjectName(QStringLiteral("darkSlot"));
    slotRow->addWidget(light);
    slotRow->addWidget(dark);
    looks->addContent(pair);
    looks->addContent(new KitText(QStringLiteral("Right-click any picture on the page to use it for light or dark."),
                                  V3Palette::caption(), KitSystemColors::secondaryLabel(), looks));
    groups->addStretch();

    // Every control shows the record as it is now, whoever changed it.
    const auto show = [&wallpapers, fitButtons, colorRow, well, same, rotates, rotation, every, from, shuffle, follows,
                       light, dark] {
        const WallpaperPreferences& p = wallpapers.preferences();
        // Button and entry share their index because the buttons were made by going through
        // fitChoices in order.
        for (qsizetype index = 0; index < fitButtons.size(); ++index)
            fitButtons[index]->setChecked(fitChoices[index].fit == p.fit);
        colorRow->setVisible(WallpaperController::showsFillColor(p.fit));
        // A stored colour that can't be read shows as black.
        well->setColor(wallpaperColor(p.color).value_or(QColor(Qt::black)));
        same->setChecked(p.sameOnAllDisplays);
        rotates->setChecked(p.rotates);
        rotation->setVisible(p.rotates);
        // The position in `intervals` is the segment: `hour` gives 1. An interval that isn't in
        // the list gives 4, one past the last segment.
        every->setCurrentIndex(int(std::ranges::find(intervals, p.interval) - std::begin(intervals)));
        const auto& collections = wallpapers.collections();
        const auto chosen = std::ranges::find(collections, p.rotationCollection, &WallpaperCollection::id);
        // An id that no collection has any more selects the first entry.
        from->setCurrentIndex(chosen == collections.end() ? 0 : int(chosen - collections.begin()));
        shuffle->setChecked(p.shuffle);
        follows->setChecked(p.followsAppearance);
        light->setPath(p.light);
        dark->setPath(p.dark);
    };
    // Each connection keeps its own copy of `show` with the widget pointers in it. The sheet is
    // the receiver, so the calls stop when the sheet and those widgets are deleted.
    connect(&wallpapers, &WallpaperController::preferencesChanged, sheet, show);
    connect(&wallpapers, &WallpaperController::collectionsChanged, sheet, show);
    // The first fill has to come after all controls exist, and it is what puts the stored values
    // into the sheet before anyone sees it.
    show();
    return sheet;
}

} // namespace talvorn
