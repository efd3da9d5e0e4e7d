/*
 * Builds the Home page as one scrolling column and keeps it in step with the interface settings.
 * The constructor lays out the sections once; afterwards refreshIssue, refreshControls and
 * setSessionNote replace the parts that come and go, each inside a slot widget that holds its
 * place in the column. Tile edits from the board, the gallery and Reset are written with
 * setHomeTiles, and preferencesChanged leads back to refreshControls, which reads the list again.
 * What the page shows is therefore derived from the stored list, with m_editing as the one piece
 * of state kept here.
 */
#include "TALVORN/shell/home/HomeView.h"
#include "TALVORN/shell/tiles/FocusRingOverlay.h"

#include "TALVORN/shell/home/HomeAttention.h"
#include "TALVORN/shell/home/HomeRecent.h"
#include "TALVORN/shell/home/HomeTrayNote.h"
#include "TALVORN/shell/panel/NowList.h"
#include "TALVORN/extras/footprint/OwnFootprintView.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/kit/DSSectionHeader.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/tiles/TileBoard.h"
#include "TALVORN/shell/tiles/TileGallery.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

constexpr int hintPixels = 12;

// One label of the arrange hint: its symbol, then its text, both secondary.
QWidget* hintLabel(const QString& symbol, const QString& text) {
    // Draws the symbol by hand in a fixed 16 by 16 box. The colour is resolved at each paint
    // rather than stored, so a repaint after a change of appearance picks up the new one.
    class Symbol final : public QWidget {
    public:
        explicit Symbol(QString symbol)
            : m_symbol(std::move(symbol)) {
            setFixedSize(16, 16);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            KitSymbols::paint(painter, QRectF(rect()), m_symbol, KitSymbols::sideForFont(hintPixels),
                              KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)));
        }

    private:
        QString m_symbol;
    };
    auto* label = new QWidget;
    // The symbol is only painted and carries no text of its own, so the pair is named as a whole
    // for assistive tools.
    label->setAccessibleName(text);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new Symbol(symbol));
    auto* words =
        new KitText(text, KitFont::make(hintPixels, QFont::Normal), KitSystemColors::secondaryLabel());
    words->setMaxLines(1);
    row->addWidget(words);
    return label;
}

// The bar of arrange hints on a faint wash of the accent colour.
class HintBar final : public QWidget {
public:
    HintBar() {
        setObjectName(QStringLiteral("homeHints"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(16);
        row->addWidget(
            hintLabel(QStringLiteral("hand.draw"), QStringLiteral("Drag a tile by its handle to move it")));
        row->addWidget(
            hintLabel(QStringLiteral("arrow.left.arrow.right"), QStringLiteral("◀ ▶ move it one place")));
        row->addWidget(
            hintLabel(QStringLiteral("minus.circle.fill"), QStringLiteral("Remove with the red button")));
        // The stretch takes the spare width, which keeps the three hints together at the leading
        // edge.
        row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The accent colour at 8 percent opacity, resolved at paint time like the symbols, so the
        // wash stays faint behind the text.
        painter.fillPath(
            KitShapes::continuousRoundedRect(QRectF(rect()), 12),
            KitSystemColors::accent().withOpacity(0.08).resolve(KitEnvironment::appearance(this)));
    }
};

} // namespace

// Members are initialised in the order the header declares them, so m_pageExists and m_tileRows
// are filled before the board and HomeAttention are made from them. HomeAttention must be given
// the member m_pageExists: the parameter of nearly the same name has already been moved from. The
// tile rows are copied out of the span, so the view does not depend on the caller keeping them.
HomeView::HomeView(AppModel& model, NavigationRouter& router, InterfaceSettings& interface,
                   std::function<bool(TalvornDestination)> pageExists,
                   std::span<const ControlTileView::Row> tiles, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_router(router)
    , m_interface(interface)
    , m_pageExists(std::move(pageExists))
    , m_tileRows(tiles.begin(), tiles.end())
    , m_sessionSlot(new QWidget)
    , m_issueSlot(new QWidget)
    , m_edit(new KitBorderedButton(QStringLiteral("Edit Controls")))
    , m_reset(new KitBorderedButton(QStringLiteral("Reset")))
    , m_hints(new HintBar)
    , m_board(new TileBoard(
          model, false, boardRowHeight, boardSpacing,
          [this](const QList<ControlTile>& tiles) { (void)m_interface.setHomeTiles(tiles); },
          [this](TalvornDestination destination, std::optional<TalvornModule> module) {
              // Tiles that lead to a page move this window's router, as the other links on the
              // page do.
              m_router.showDestination(destination, module);
          },
          m_tileRows))
    , m_empty(new KitText(QStringLiteral("No controls yet. Add some below."),
                          KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_addSection(new QWidget)
    , m_gallerySlot(new QWidget)
    , m_attention(new HomeAttention(model, router, m_pageExists)) {
    // The widgets made in the initialiser list have no parent yet. Each gets one when it is added
    // to a layout below, and setWidget finally hands the whole content to the scroll area, which
    // then owns it.
    setObjectName(QStringLiteral("homeView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Not a Tab stop of its own: the whole page ringed reads as nothing in particular, and the ring is cut
    // at the window's edges. A click still gives it the keys that scroll.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(sectionSpacing);

    auto* sessionLayout = new QVBoxLayout(m_sessionSlot);
    sessionLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sessionSlot);
    // Hidden until setSessionNote has something to show. A layout skips a hidden widget together
    // with its spacing, so an empty slot leaves no gap of 24 pixels at the top of the page.
    m_sessionSlot->hide();
    auto* issueLayout = new QVBoxLayout(m_issueSlot);
    issueLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_issueSlot);
    auto* trayNote = new HomeTrayNote(content);
    trayNote->setMaximumWidth(widestRow);
    column->addWidget(trayNote);
    // What needs the user comes first, above what runs and the tiles: a change not saved, or one
    // kept aside at the last end, is read before anything else on the page.
    column->addWidget(m_attention);

    // What TALVORN changes or watches now, every entry with its own action, under a header that says
    // what TALVORN itself costs.
    auto* now = new QWidget;
    now->setObjectName(QStringLiteral("homeNow"));
    now->setMaximumWidth(widestRow);
    auto* nowRows = new QVBoxLayout(now);
    nowRows->setContentsMargins(0, 0, 0, 0);
    nowRows->setSpacing(12);
    auto* cost = new OwnFootprintView(OwnFootprintView::Form::caption);
    cost->setObjectName(QStringLiteral("homeFootprint"));
    nowRows->addWidget(new DSSectionHeader(QStringLiteral("Now"), cost));
    auto* list = new NowList(model, router, false, 3, [] {});
    list->setObjectName(QStringLiteral("homeNowList"));
    nowRows->addWidget(list);
    column->addWidget(now);

    // Controls: every row of the section at most widestRow wide, from the leading edge.
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("homeControls"));
    controls->setMaximumWidth(widestRow);
    auto* rows = new QVBoxLayout(controls);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new DSSectionHeader(QStringLiteral("Controls")), 1);
    m_reset->setToolTip(QStringLiteral("Back to the standard controls in the standard order"));
    header->addWidget(m_reset);
    header->addWidget(m_edit);
    rows->addLayout(header);
    rows->addWidget(m_hints);
    rows->addWidget(m_board);
    rows->addWidget(m_empty);

    auto* addColumn = new QVBoxLayout(m_addSection);
    addColumn->setContentsMargins(0, 0, 0, 0);
    addColumn->setSpacing(8);
    m_addTitle =
        new KitText(QStringLiteral("Add controls"), KitFont::make(17, QFont::Bold, KitFont::Design::rounded),
                    KitSystemColors::label());
    m_addTitle->setHeading(true);
    addColumn->addWidget(m_addTitle);
    auto* galleryLayout = new QVBoxLayout(m_gallerySlot);
    galleryLayout->setContentsMargins(0, 0, 0, 0);
    addColumn->addWidget(m_gallerySlot);
    // Asked once, while the page is built: without a menu bar page the link is never made and
    // m_menuBarLink stays null.
    if (m_pageExists(TalvornDestination::menuBar)) {
        auto* link = new KitLinkButton(QStringLiteral("Arrange the Tray Panel…"));
        link->setFont(KitFont::make(12, QFont::Normal));
        connect(link, &QAbstractButton::clicked, this,
                [this] { m_router.showDestination(TalvornDestination::menuBar); });
        addColumn->addWidget(link, 0, Qt::AlignLeft);
        m_menuBarLink = link;
    }
    rows->addWidget(m_addSection);
    column->addWidget(controls);

    // Also decided once. If the model has no capture coordinator at this point, the section is not
    // built and recent() returns null for the life of the view.
    if (CaptureCoordinator* capture = model.capture()) {
        // The two callbacks below may be called after the coordinator is gone, so they hold a
        // guarded pointer and test it at each call instead of capturing the raw one.
        QPointer<CaptureCoordinator> coordinator(capture);
        std::function<void()> showAll;
        if (m_pageExists(TalvornDestination::capture))
            showAll = [this] { m_router.showDestination(TalvornDestination::capture, std::nullopt); };
        m_recent = new HomeRecent(
            capture->library(),
            [coordinator](const CaptureItem& item, std::function<void(std::expected<void, QString>)> done) {
                // done is answered on this path too, at once and with a message, so that a card
                // waiting for the result of its Copy is told why there is none. Reveal has no
                // answer to give and simply does nothing.
                if (!coordinator)
                    return done(std::unexpected(CaptureCoordinator::copyUnavailableMessage));
                coordinator->copyCapture(item, [done](const std::expected<void, CaptureLibraryError>& copied) {
                    // The cards know only a text for a failure, so the library's error is reduced
                    // to its message here; success becomes an empty expected.
                    done(copied ? std::expected<void, QString>() : std::unexpected(copied.error().message));
                });
            },
            [coordinator](const CaptureItem& item) {
                if (coordinator)
                    coordinator->revealCapture(item);
            },
            std::move(showAll));
        column->addWidget(m_recent);
    }
    column->addStretch(1);
    // The tiles, and which sections show, before the scroll area measures its content: it measures all
    // of it when handed it, and the sections hidden below (the gallery's, the hints) were measured
    // there for nothing, each text in a font the first window had not loaded yet.
    refreshIssue();
    // m_editing is still false here, so this first pass hides Reset, the hints and the whole add
    // section, and makes no gallery.
    refreshControls();
    setWidget(content);
    // Over the content, so it scrolls with the tiles it rings.
    new FocusRingOverlay(content);

    // Edit and Done are one button: it flips the mode, and refreshControls changes its label to
    // match.
    connect(m_edit, &KitBorderedButton::clicked, this, [this] { setEditing(!m_editing); });
    connect(m_reset, &KitBorderedButton::clicked, this, &HomeView::resetTiles);
    connect(&m_interface, &InterfaceSettings::issueChanged, this, &HomeView::refreshIssue);
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &HomeView::refreshControls);
}

HomeView::~HomeView() = default;

std::optional<QString> HomeView::sessionNote(platform::DisplaySession::Kind session) {
    if (session != platform::DisplaySession::Kind::wayland)
        return std::nullopt;
    return QStringLiteral(
        "This is a Wayland session: TALVORN's windows run on its X11 display (XWayland), and these tools need an "
        "X11 session to reach other programs: window snapping and shortcuts, the Window Switcher, global "
        "shortcuts, typing shortcuts and emoji typing, and the bar over selected text. Log in to an X11 session "
        "to use them.");
}

// Replaces whatever note is showing, so it can be called again at any time; a note already read,
// or none, leaves the slot hidden.
void HomeView::setSessionNote(const std::optional<QString>& note) {
    if (m_waylandNote) {
        m_waylandNote->hide();
        // Deleted later, not at once: a click on the strip's own OK button leads here, and that
        // button is still delivering its signal.
        m_waylandNote->deleteLater();
        m_waylandNote = nullptr;
    }
    const std::shared_ptr<platform::Defaults>& defaults = m_model.settingsStore().defaults();
    // With no defaults store the note counts as read, since the answer could not be remembered.
    // This also means that the click handler below exists only when defaults is not null, which is
    // why it uses it without a test.
    const bool read = !defaults || defaults->boolean(waylandNoteSeenKey).value_or(false);
    m_sessionSlot->setVisible(note && !read);
    if (!note || read)
        return;
    auto* understood = new KitBorderedButton(QStringLiteral("OK"));
    understood->setObjectName(QStringLiteral("waylandNoteSeen"));
    m_waylandNote = new DSStatusStrip(DSStatusStrip::Tone::info, *note, understood);
    m_waylandNote->setObjectName(QStringLiteral("waylandNote"));
    m_waylandNote->setMaximumWidth(widestRow);
    // The handler captures the shared pointer by value, so the store stays alive as long as the
    // button can be clicked.
    connect(understood, &KitBorderedButton::clicked, this, [this, defaults] {
        // Gone for this run even when the write fails: the note was read, whatever the disk says.
        (void)defaults->setValue(waylandNoteSeenKey, true);
        // Ends after one step: without a note the call removes the strip, hides the slot and
        // returns before building anything.
        setSessionNote(std::nullopt);
    });
    m_sessionSlot->layout()->addWidget(m_waylandNote);
}

QList<ControlTile> HomeView::standardTiles() {
    return defaultPanelTiles();
}

QList<ControlTile> HomeView::homeTiles() const {
    const InterfacePreferences& preferences = m_interface.preferences();
    // A stored list that is empty is still a stored list: a user who removes every tile gets an
    // empty Home, not the panel's tiles. Only when no list was ever stored does Home follow the
    // panel.
    return preferences.homeTiles.value_or(preferences.panelTiles);
}

QList<ControlTile> HomeView::hiddenTiles() const {
    const QList<ControlTile> onHome = homeTiles();
    QList<ControlTile> hidden;
    for (ControlTile tile : allControlTiles()) {
        // A tile without a row in m_tileRows has no view to show, so it is not offered even though
        // it is missing from Home.
        if (!onHome.contains(tile) && ControlTileView::findRow(m_tileRows, tile))
            hidden.append(tile);
    }
    return hidden;
}

// Appends to the list Home shows now. On the first edit that is the panel's list, so the panel's
// tiles plus the new one are stored, and later changes to the panel no longer reach Home. The
// board and the gallery are not touched here; they are redrawn through preferencesChanged.
void HomeView::addTile(ControlTile tile) {
    (void)m_interface.setHomeTiles(homeTiles() << tile);
}

// Stores the standard list as Home's own instead of clearing the stored one, so after a reset Home
// still does not follow the panel.
void HomeView::resetTiles() {
    (void)m_interface.setHomeTiles(standardTiles());
}

void HomeView::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape while arranging is taken. Outside that mode, or with a modifier held, it
    // goes on to the scroll area like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_editing) {
        setEditing(false);
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void HomeView::setEditing(bool editing) {
    // Without a change there is nothing to redraw, and a refresh would throw away the gallery and
    // build it again.
    if (editing == m_editing)
        return;
    m_editing = editing;
    refreshControls();
}

// The strip is made anew for each issue and not updated in place. m_issue is null whenever there
// is no issue, and the slot's visibility follows from that.
void HomeView::refreshIssue() {
    if (m_issue) {
        m_issue->hide();
        m_issue->deleteLater();
        m_issue = nullptr;
    }
    if (const std::optional<QString>& issue = m_interface.issue()) {
        m_issue = new DSStatusStrip(DSStatusStrip::Tone::warning, *issue);
        m_issueSlot->layout()->addWidget(m_issue);
    }
    m_issueSlot->setVisible(m_issue != nullptr);
}

// Brings the whole Controls section in line with the stored list and m_editing. It runs at
// construction, on each change of mode and on each change of preferences, so it must give the same
// result when called repeatedly.
void HomeView::refreshControls() {
    const QList<ControlTile> tiles = homeTiles();
    m_edit->setText(m_editing ? QStringLiteral("Done") : QStringLiteral("Edit Controls"));
    m_edit->setProminent(m_editing);
    m_edit->setToolTip(m_editing ? QString() : QStringLiteral("Choose which controls appear on Home"));
    m_edit->updateGeometry();
    m_reset->setVisible(m_editing);
    // The comparison includes the order: the standard tiles with two of them swapped still leave
    // Reset enabled.
    m_reset->setEnabled(tiles != standardTiles());
    m_hints->setVisible(m_editing);
    m_board->setTiles(tiles);
    m_board->setEditing(m_editing);
    const QList<ControlTile> addable = hiddenTiles();
    // Each sentence only where it is true: the board may show fewer tiles than are stored (a tile
    // whose view has not landed), and the gallery may offer nothing although tiles are missing from
    // Home (none of them has a view yet).
    m_empty->setVisible(tiles.isEmpty() && !addable.isEmpty());
    // An empty addable list has two possible reasons, and the gallery's text is true for only one.
    // Say the catalogue has 12 tiles: with all 12 on Home the gallery appears and says so; with 11
    // on Home and the last without a view, addable is empty too, but everyTileOnHome is false and
    // no gallery is made.
    const bool everyTileOnHome =
        std::ranges::all_of(allControlTiles(), [&tiles](ControlTile tile) { return tiles.contains(tile); });
    const bool offersGallery = m_editing && (!addable.isEmpty() || everyTileOnHome);
    m_addTitle->setVisible(offersGallery);
    // Follows the mode alone, not offersGallery, so the link to the tray panel's page stays
    // available while arranging even when there is no gallery above it.
    m_addSection->setVisible(m_editing);

    // The gallery receives its tiles when it is made, so each refresh replaces it. It is hidden
    // first because deleteLater leaves it in the layout until the event loop runs again, where it
    // would show beside the new one.
    if (m_gallery) {
        m_gallery->hide();
        // A gallery card's click may have led here.
        m_gallery->deleteLater();
        m_gallery = nullptr;
    }
    if (offersGallery) {
        m_gallery = new TileGallery(
            addable, 200,
            QStringLiteral("Every control is already on Home. Remove one to see it here again."),
            [this](ControlTile tile) { addTile(tile); });
        m_gallerySlot->layout()->addWidget(m_gallery);
    }
}

} // namespace talvorn
