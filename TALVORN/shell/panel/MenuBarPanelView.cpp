#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/shell/tiles/FocusRingOverlay.h"

#include "TALVORN/devices/media/NowPlayingCard.h"
#include "TALVORN/extras/footprint/OwnFootprintView.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/kit/DSTileGrid.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/NowList.h"
#include "TALVORN/shell/panel/PanelDetailView.h"
#include "TALVORN/shell/panel/PanelSectionTitle.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "platform/appearance/Appearance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The panel keeps this much of the screen's available height free (FloatingPanel's fit).
constexpr int screenReserve = 24;

QColor secondaryInk(const QWidget& widget) {
    return KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(&widget));
}

QToolButton* footerButton(const QString& symbol, const QString& title, bool showsTitle, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setIcon(
        QIcon(KitSymbols::pixmap(symbol, 14, secondaryInk(*parent), parent->devicePixelRatioF())));
    button->setToolButtonStyle(showsTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setFont(KitFont::make(12, QFont::Normal));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, secondaryInk(*parent));
    button->setPalette(palette);
    return button;
}

// The back button's symbol: a bold chevron centred in a 26-point circle of the quiet fill.
QIcon backIcon(const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    const platform::AppearanceState appearance = KitEnvironment::appearance(&widget);
    QPixmap pixmap(QSize(26, 26) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(V3Palette::hover().resolve(appearance));
    painter.drawEllipse(QRectF(0, 0, 26, 26));
    KitSymbols::paint(painter, QRectF(0, 0, 26, 26), u"chevron.left", KitSymbols::sideForFont(12),
                      KitSystemColors::label().resolve(appearance));
    return QIcon(pixmap);
}

QScrollArea* scrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    // Not a stop of the keys: the panel's first focus goes to its first control, where a reader hears
    // a name, instead of to the unnamed area around them. Tab still scrolls the control it reaches
    // into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

int naturalHeight(const QWidget& widget, int width) {
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : -1;
    return height >= 0 ? height : widget.sizeHint().height();
}

} // namespace

MenuBarPanelView::TileSpan MenuBarPanelView::tileSpan(ControlTile tile) {
    switch (tile) {
    case ControlTile::keepAwake:
    case ControlTile::todo:
    case ControlTile::quickToggles:
    // Its status and its two chips need a second line each in a half-width tile of the panel.
    case ControlTile::cleanPaste:
        return {2, 2};
    // "Sound Unavailable" and a device's name beside the badge need the panel's whole width.
    case ControlTile::sound:
        return {4, 1};
    // "Mic Unavailable", its longest status, is wider than a quarter of the panel; the Shelf fills its
    // column as the tile beside it does, where a quarter left half its column empty.
    case ControlTile::microphone:
    case ControlTile::shelf:
    case ControlTile::capture:
    case ControlTile::clipboard:
    case ControlTile::battery:
    case ControlTile::system:
    case ControlTile::windows:
    case ControlTile::displays:
    case ControlTile::aiUsage:
    case ControlTile::wallpaper:
    case ControlTile::dictation:
    case ControlTile::timer:
        return {2, 1};
    }
    return {2, 1};
}

MenuBarPanelView::TilePage MenuBarPanelView::tilePage(ControlTile tile) {
    using D = TalvornDestination;
    switch (tile) {
    case ControlTile::keepAwake:
        return {D::keepAwake, std::nullopt};
    case ControlTile::microphone:
    case ControlTile::sound:
        return {D::sound, std::nullopt};
    case ControlTile::capture:
        return {D::capture, TalvornModule::screenshots};
    case ControlTile::clipboard:
        return {D::clipboard, std::nullopt};
    case ControlTile::battery:
        return {D::battery, std::nullopt};
    case ControlTile::system:
        return {D::system, std::nullopt};
    case ControlTile::shelf:
        return {D::shelf, std::nullopt};
    case ControlTile::windows:
        return {D::windows, TalvornModule::windows};
    case ControlTile::displays:
        return {D::displays, std::nullopt};
    case ControlTile::aiUsage:
        return {D::aiUsage, std::nullopt};
    case ControlTile::cleanPaste:
        return {D::cleanPaste, std::nullopt};
    case ControlTile::wallpaper:
        return {D::wallpapers, std::nullopt};
    case ControlTile::dictation:
        return {D::dictation, std::nullopt};
    case ControlTile::todo:
        return {D::todo, std::nullopt};
    case ControlTile::timer:
        return {D::timer, std::nullopt};
    case ControlTile::quickToggles:
        return {D::home, std::nullopt};
    }
    return {D::home, std::nullopt};
}

MenuBarPanelView::MenuBarPanelView(AppModel& model, SceneBridge& bridge, std::function<void()> close,
                                   std::function<void()> showQuickActions, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_bridge(bridge)
    , m_close(std::move(close))
    , m_showQuickActions(std::move(showQuickActions)) {
    setFixedWidth(KitFont::textLength(panelWidth));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(spacing);
    m_stage = new PanelFaceStage(this);
    m_layout->addWidget(m_stage);
    // The fit asked for when a face arrives still sees the departing one: the panel fits again once
    // it is gone, so it shrinks after Back.
    connect(m_stage, &PanelFaceStage::transitionFinished, this, [this] {
        setFixedWidth(sizeHint().width());
        updateGeometry();
    });
    showFace(makeBoard(), PanelFaceStage::Edge::none);
    m_focusRing = new FocusRingOverlay(this);

    connect(&m_model.interfaceSettings(), &InterfaceSettings::preferencesChanged, this, [this] {
        if (!m_opened)
            showFace(makeBoard(), PanelFaceStage::Edge::none);
    });

    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] {
        if (m_opened)
            closeTile();
    });
}

MenuBarPanelView::~MenuBarPanelView() = default;

void MenuBarPanelView::keyPressEvent(QKeyEvent* event) {
    // The shortcut needs a focus widget in the panel; a key that reached the panel without one (the
    // focused tile went with the board) still goes back.
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Left) && m_opened) {
        closeTile();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

InterfaceSettings& MenuBarPanelView::interface() const {
    return m_model.interfaceSettings();
}

void MenuBarPanelView::refreshSymbols() {
    for (const auto& [button, symbol] : m_symbolButtons) {
        const qreal ratio = devicePixelRatioF();
        QPixmap glyph = KitSymbols::pixmap(symbol, 14, secondaryInk(*this), ratio);
        // A framed button (the search field) puts its icon against its own border: the glyph is drawn
        // clear of it, as a field's text is.
        if (!button->autoRaise()) {
            constexpr int inset = 6;
            QPixmap padded(QSize(qRound((14 + inset) * ratio), qRound(14 * ratio)));
            padded.fill(Qt::transparent);
            padded.setDevicePixelRatio(ratio);
            QPainter painter(&padded);
            painter.drawPixmap(QPointF(inset, 0), glyph);
            painter.end();
            glyph = padded;
            button->setIconSize(QSize(14 + inset, 14));
        }
        button->setIcon(QIcon(glyph));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, secondaryInk(*this));
        button->setPalette(palette);
    }
    if (m_backButton)
        m_backButton->setIcon(backIcon(*this));
}

void MenuBarPanelView::showFace(QWidget* face, PanelFaceStage::Edge from) {
    // The face going away may hold the keyboard focus (a tile); it stays in the panel, so the panel's
    // keys (Ctrl+Left, Escape) keep working on the new face.
    QWidget* focused = QApplication::focusWidget();
    const bool focusInPanel = focused && isAncestorOf(focused);
    m_stage->present(face, from);
    if (focusInPanel && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    refreshSymbols();
    setFixedWidth(sizeHint().width());
    updateGeometry();
}

QWidget* MenuBarPanelView::makeBoard() {
    m_detailHeader = nullptr;
    m_detailScroll = nullptr;
    m_detailView = nullptr;
    auto* board = new QWidget;
    auto* column = new QVBoxLayout(board);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    // The sections of the board (the tile grid and what runs now) come with their tools; they stand
    // in the scrolling body so that the footer stays on screen however tall they grow.
    m_boardBody = new QWidget;
    auto* body = new QVBoxLayout(m_boardBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    // First in the body, where the Tray page shows it: a field that opens Quick Actions to find a
    // tool or an action by name.
    QToolButton* search = nullptr;
    if (m_model.interfaceSettings().preferences().panelSearch.value_or(true)) {
        search = new QToolButton;
        search->setObjectName(QStringLiteral("panelSearch"));
        search->setText(QStringLiteral("Search tools and actions"));
        search->setToolTip(QStringLiteral("Quick Actions"));
        search->setAccessibleName(QStringLiteral("Search tools and actions"));
        search->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        search->setAutoRaise(false);
        search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        search->setCursor(Qt::IBeamCursor);
        connect(search, &QToolButton::clicked, this, [this] {
            if (m_showQuickActions)
                m_showQuickActions();
        });
        body->addWidget(search);
    }

    // The user's tiles in their stored order, each of a tool that has its tile; a tile asking for its
    // page opens its detail here instead.
    auto* tiles = new QWidget;
    auto* grid = new DSTileGrid(4, ControlTileView::compactRowHeight, 8, tiles);
    for (const ControlTile tile : m_model.interfaceSettings().preferences().panelTiles) {
        const ControlTileView::Row* row = ControlTileView::findRow(ControlTileView::rows(), tile);
        if (!row)
            continue;
        const TileSpan tileSpan = MenuBarPanelView::tileSpan(tile);
        grid->addWidget(new ControlTileView(m_model, *row, true,
                                            [this, tile](TalvornDestination, std::optional<TalvornModule>) {
                                                // Deferred: the tile face that asks is replaced.
                                                QMetaObject::invokeMethod(
                                                    this, [this, tile] { openTile(tile); },
                                                    Qt::QueuedConnection);
                                            }),
                        DSTileSpan{tileSpan.columns, tileSpan.rows});
    }
    if (grid->count() > 0)
        body->addWidget(tiles);
    else
        delete tiles;
    // What TALVORN changes or watches now, under a header that says what TALVORN itself costs, unless
    // the Tray page turned the section off.
    if (m_model.interfaceSettings().preferences().panelNow.value_or(true)) {
        auto* now = new QWidget;
        now->setObjectName(QStringLiteral("panelNow"));
        auto* nowColumn = new QVBoxLayout(now);
        nowColumn->setContentsMargins(0, 0, 0, 0);
        nowColumn->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->addWidget(new PanelSectionTitle(QStringLiteral("Now")));
        header->addStretch();
        header->addWidget(new OwnFootprintView(OwnFootprintView::Form::caption));
        nowColumn->addLayout(header);
        // The compact form: what TALVORN changes, three at most; the Home page shows everything.
        // Its Open has already routed the main window; the panel then steps aside for it, after the
        // click that asked is over.
        nowColumn->addWidget(new NowList(m_model, frontRouter(), true, 3, [this] {
            QMetaObject::invokeMethod(this, [this] { openMainWindow(); }, Qt::QueuedConnection);
        }));
        body->addWidget(now);
    }
    // The track playing now, when Sound shows it; the card hides itself while nothing plays.
    if (m_model.media() && m_model.interfaceSettings().preferences().panelNowPlaying.value_or(true))
        body->addWidget(new NowPlayingCard(*m_model.media()));
    m_boardScroll = scrollArea(m_boardBody);
    m_boardScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A minimum of 0 counts as none, and the scroll area's own hint (some 75 points) would then keep a
    // short board (the compact Now list with nothing in it) in a panel taller than what it shows.
    m_boardScroll->setMinimumHeight(1);
    // Without a section the footer stands alone.
    m_boardScroll->setVisible(body->count() > 0);
    column->addWidget(m_boardScroll, 1);

    m_footer = makeFooter(board);
    m_footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The footer starts the list of buttons drawn with a symbol; the field's joins it.
    if (search)
        m_symbolButtons.emplace_back(search, QStringLiteral("magnifyingglass"));
    column->addWidget(m_footer);
    return board;
}

QWidget* MenuBarPanelView::makeFooter(QWidget* parent) {
    auto* footer = new QWidget(parent);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_symbolButtons.clear();
    m_backButton = nullptr;
    QToolButton* open =
        footerButton(QStringLiteral("macwindow"), QStringLiteral("Open TALVORN"), true, footer);
    m_symbolButtons.emplace_back(open, QStringLiteral("macwindow"));
    connect(open, &QToolButton::clicked, this, &MenuBarPanelView::openHome);
    row->addWidget(open);
    row->addStretch(1);
    QToolButton* settings =
        footerButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), false, footer);
    connect(settings, &QToolButton::clicked, this, &MenuBarPanelView::openSettings);
    row->addWidget(settings);
    m_symbolButtons.emplace_back(settings, QStringLiteral("gearshape"));
    QToolButton* quit = footerButton(QStringLiteral("power"), QStringLiteral("Quit TALVORN"), false, footer);
    connect(quit, &QToolButton::clicked, this, &MenuBarPanelView::quit);
    row->addWidget(quit);
    m_symbolButtons.emplace_back(quit, QStringLiteral("power"));
    return footer;
}

QWidget* MenuBarPanelView::makeDetail(ControlTile tile) {
    m_boardBody = nullptr;
    m_boardScroll = nullptr;
    m_footer = nullptr;
    auto* detail = new QWidget;
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    m_detailHeader = new QWidget(detail);
    auto* header = new QHBoxLayout(m_detailHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_symbolButtons.clear();
    auto* back = new QToolButton(m_detailHeader);
    m_backButton = back;
    back->setObjectName(QStringLiteral("backButton"));
    back->setAutoRaise(true);
    back->setIcon(backIcon(*this));
    back->setIconSize(QSize(26, 26));
    back->setText(controlTileTitle(tile));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setFont(KitFont::make(15, QFont::DemiBold, KitFont::Design::rounded));
    back->setToolTip(QStringLiteral("Back to all controls"));
    back->setAccessibleName(QStringLiteral("Back to all controls"));
    connect(back, &QToolButton::clicked, this, &MenuBarPanelView::closeTile);
    header->addWidget(back);
    header->addStretch(1);
    const QString openTitle =
        QStringLiteral("Open ") + controlTileTitle(tile) + QStringLiteral(" in TALVORN");
    auto* open = new QToolButton(m_detailHeader);
    open->setObjectName(QStringLiteral("openInTalvornButton"));
    open->setAutoRaise(true);
    open->setIcon(
        QIcon(KitSymbols::pixmap(u"arrow.up.forward.app", 14, secondaryInk(*this), devicePixelRatioF())));
    open->setToolButtonStyle(Qt::ToolButtonIconOnly);
    open->setText(QStringLiteral("Open in TALVORN"));
    open->setToolTip(openTitle);
    open->setAccessibleName(openTitle);
    connect(open, &QToolButton::clicked, this, &MenuBarPanelView::openTilePage);
    header->addWidget(open);
    m_symbolButtons.emplace_back(open, QStringLiteral("arrow.up.forward.app"));
    column->addWidget(m_detailHeader);

    m_detailView = new PanelDetailView(
        m_model, tile, [this](TalvornDestination destination, std::optional<TalvornModule> module) {
            openDetailPage(destination, module);
        });
    m_detailScroll = scrollArea(m_detailView);
    // As tall as the detail up to the limit, scrolling beyond it; again whenever the detail's content
    // changes (the displays' rows arrive with their first read).
    fitDetail();
    m_detailView->installEventFilter(this);
    column->addWidget(m_detailScroll);
    column->addStretch(1);
    return detail;
}

int MenuBarPanelView::heightLimit() const {
    QScreen* screen = window() && window()->windowHandle() ? window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return (screen ? screen->availableGeometry().height() : 900) - screenReserve;
}

QSize MenuBarPanelView::sizeHint() const {
    const int contentWidth = KitFont::textLength(panelWidth) - 2 * padding;
    int height = 2 * padding;
    if (m_boardBody) {
        if (!m_boardScroll->isHidden())
            height += naturalHeight(*m_boardBody, contentWidth) + spacing;
        height += m_footer->sizeHint().height();
    } else if (m_detailHeader) {
        height += m_detailHeader->sizeHint().height() + spacing + m_detailScroll->height();
    }
    int width = KitFont::textLength(panelWidth);
    // A board taller than the screen scrolls: the panel widens by the scroll bar, so the tiles keep the
    // width their texts were fitted to (at scale 2 a 1080-pixel screen holds 540 points).
    if (m_boardBody && !m_boardScroll->isHidden() && height > heightLimit())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_boardScroll->verticalScrollBar());
    return {width, std::min(height, heightLimit())};
}

bool MenuBarPanelView::event(QEvent* event) {
    // The symbols are drawn in the appearance's colours when the face is built.
    if (event->type() == KitEnvironment::changeEventType())
        refreshSymbols();
    return QWidget::event(event);
}

void MenuBarPanelView::fitDetail() {
    if (!m_detailView || !m_detailScroll)
        return;
    const int contentWidth = KitFont::textLength(panelWidth) - 2 * padding;
    const int height = std::min(detailHeightLimit, naturalHeight(*m_detailView, contentWidth));
    if (m_detailScroll->height() == height && m_detailScroll->minimumHeight() == height)
        return;
    m_detailScroll->setFixedHeight(height);
    updateGeometry();
}

bool MenuBarPanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_detailView && event->type() == QEvent::LayoutRequest)
        fitDetail();
    return QWidget::eventFilter(watched, event);
}

void MenuBarPanelView::openTile(ControlTile tile) {
    m_opened = tile;
    showFace(makeDetail(tile), PanelFaceStage::Edge::trailing);
}

void MenuBarPanelView::closeTile() {
    m_opened.reset();
    showFace(makeBoard(), PanelFaceStage::Edge::leading);
}

NavigationRouter& MenuBarPanelView::frontRouter() const {
    if (QWidget* front = SceneBridge::firstVisibleMainWindow()) {
        if (auto* view = front->findChild<MainWindowView*>())
            return view->router();
    }
    // No main window to bring forward: the one that opens follows the model's router.
    return m_model.router();
}

void MenuBarPanelView::openPage(TalvornDestination destination, std::optional<TalvornModule> module) {
    frontRouter().showDestination(destination, module);
    openMainWindow();
}

void MenuBarPanelView::openMainWindow() {
    if (m_close)
        m_close();
    m_bridge.showMainWindow();
}

void MenuBarPanelView::openHome() {
    openPage(TalvornDestination::home, std::nullopt);
}

void MenuBarPanelView::openTilePage() {
    if (!m_opened)
        return;
    const TilePage page = tilePage(*m_opened);
    openPage(page.destination, page.module);
}

void MenuBarPanelView::openDetailPage(TalvornDestination destination, std::optional<TalvornModule> module) {
    openPage(destination, module);
}

void MenuBarPanelView::openSettings() {
    if (m_close)
        m_close();
    if (m_bridge.openSettingsAction())
        m_bridge.openSettingsAction()();
}

void MenuBarPanelView::quit() {
    m_bridge.requestQuit();
}

} // namespace talvorn
