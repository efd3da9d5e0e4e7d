/*
 * Draws the switcher's search row, card grid, failure and empty pages and footer, and keeps them
 * in step with the controller. Controller signals trigger the rebuild and update methods, which
 * read the controller's state afresh, while clicks, typing and menu choices go back to it as calls
 * such as setQuery, confirm and performCommand. The view itself remembers whether a search is
 * open, the last search request it saw, the card last announced and a pool of cards. beginSession
 * resets the first three for a new session; rebuildCards moves cards between the shown and the
 * spare ones.
 */
#include "TALVORN/windows/switcher/SwitcherPanelView.h"

#include "TALVORN/kit/KitAnnouncement.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/windows/switcher/SwitcherPanelLayout.h"
#include "TALVORN/windows/switcher/SwitcherWindowCard.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSet>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QLabel* symbolLabel(const QString& symbol, qreal side, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The picture is drawn for the parent's pixel ratio at this moment; nothing here redraws it if
    // the ratio changes later.
    label->setPixmap(KitSymbols::pixmap(symbol, side, colour, parent->devicePixelRatioF()));
    return label;
}

// The content-unavailable layout: a symbol, a title and a description, centred.
QWidget* unavailableView(const QString& symbol, QLabel*& title, QLabel*& text, QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    // Just the stretch above the content is added here. The caller adds the one below, after any
    // widget of its own, as the failure page does with its button; without it the content would
    // not be centred.
    layout->addStretch();
    auto* icon = symbolLabel(symbol, 32, KitSystemColors::secondaryLabel().light, view);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    title = new QLabel(view);
    title->setFont(KitFont::make(17, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    text = new QLabel(view);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, KitSystemColors::secondaryLabel().light);
    text->setPalette(palette);
    layout->addWidget(text);
    return view;
}

} // namespace

// Builds the widgets once, connects the controller's signals and then runs each update by hand,
// since signals sent before the connections were made are lost. The search request number is taken
// at the start, so a request made before the view existed does not open the search.
SwitcherPanelView::SwitcherPanelView(WindowSwitcherController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_seenSearchRequest(controller.searchFocusRequest()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    m_searchRow = new QWidget(this);
    m_searchRow->setFixedHeight(36);
    m_searchRow->setObjectName(QStringLiteral("switcherSearchRow"));
    m_searchRow->setStyleSheet(QStringLiteral("#switcherSearchRow { background: rgba(0,0,0,18); border-radius: 10px; }"));
    m_searchRow->setToolTip(QStringLiteral("Return confirms the selected window"));
    auto* searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(12, 0, 12, 0);
    searchLayout->setSpacing(8);
    searchLayout->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 15,
                                        KitSystemColors::secondaryLabel().light, m_searchRow));
    m_searchField = new QLineEdit(m_searchRow);
    m_searchField->setPlaceholderText(QStringLiteral("Search windows"));
    m_searchField->setFrame(false);
    m_searchField->setFont(KitFont::make(15, QFont::Normal));
    m_searchField->setStyleSheet(QStringLiteral("background: transparent;"));
    m_searchField->setAccessibleName(QStringLiteral("Search windows"));
    searchLayout->addWidget(m_searchField, 1);
    layout->addWidget(m_searchRow);
    // Qt does not emit textEdited for setText, so the text that the queryChanged handler writes
    // into the field is not sent back to the controller as a new query.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setQuery(text); });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { m_controller.confirm(); });

    m_commandLabel = new QLabel(this);
    m_commandLabel->setFont(KitFont::make(11, QFont::Normal));
    QPalette orange = m_commandLabel->palette();
    orange.setColor(QPalette::WindowText, KitSystemColors::orange().light);
    m_commandLabel->setPalette(orange);
    m_commandLabel->setWordWrap(true);
    layout->addWidget(m_commandLabel);

    m_states = new QStackedWidget(this);
    m_failure = unavailableView(QStringLiteral("exclamationmark.triangle"), m_failureTitle, m_failureText, m_states);
    auto* again = new QPushButton(QStringLiteral("Choose Another Window"), m_failure);
    static_cast<QVBoxLayout*>(m_failure->layout())->addWidget(again, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(m_failure->layout())->addStretch();
    // The failed session is ended before a new one is presented. The handler holds the
    // controller's address and not the view, so it reads no member of the view between the two
    // calls.
    connect(again, &QPushButton::clicked, this, [controller = &m_controller] {
        controller->endSession();
        controller->present(0, false, false);
    });
    m_failureTitle->setText(QStringLiteral("Couldn't Switch Windows"));
    m_states->addWidget(m_failure);

    m_scroll = new QScrollArea(m_states);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the grid widget take the width of the viewport, which is what makes a list row fill the
    // panel.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden, but still in use: the bar holds the scroll position, which beginSession sets back to
    // zero and ensureWidgetVisible moves to the selected card.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget(m_scroll);
    m_grid->setAutoFillBackground(false);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(8);
    // Without an alignment the grid would spread a few fixed-size cards over the whole area; this
    // keeps them together at the top centre.
    m_gridLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_scroll->setWidget(m_grid);
    m_states->addWidget(m_scroll);

    m_empty = unavailableView(QStringLiteral("macwindow"), m_emptyTitle, m_emptyText, m_states);
    static_cast<QVBoxLayout*>(m_empty->layout())->addStretch();
    m_states->addWidget(m_empty);
    layout->addWidget(m_states, 1);

    auto* footer = new QWidget(this);
    footer->setFixedHeight(18);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(10);
    const QFont footerFont = KitFont::make(11, QFont::Medium);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, KitSystemColors::secondaryLabel().light);
    m_hint = new QLabel(footer);
    m_hint->setFont(footerFont);
    m_hint->setPalette(secondary);
    footerLayout->addWidget(m_hint);
    footerLayout->addStretch();
    m_screenPrompt = new QWidget(footer);
    auto* promptLayout = new QHBoxLayout(m_screenPrompt);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    promptLayout->setSpacing(4);
    promptLayout->addWidget(symbolLabel(QStringLiteral("lock.shield"), 11, KitSystemColors::secondaryLabel().light,
                                        m_screenPrompt));
    auto* promptText = new QLabel(QStringLiteral("Previews need Screen Recording"), m_screenPrompt);
    promptText->setFont(footerFont);
    promptText->setPalette(secondary);
    promptLayout->addWidget(promptText);
    auto* allow = new QPushButton(QStringLiteral("Allow…"), m_screenPrompt);
    allow->setFlat(true);
    allow->setFont(footerFont);
    allow->setToolTip(QStringLiteral("Checks again whether window pictures can be taken. Previews appear the next time."));
    promptLayout->addWidget(allow);
    // The session ends before access is asked for, so the request does not run with the switcher's
    // session still open.
    connect(allow, &QPushButton::clicked, this, [controller = &m_controller] {
        controller->endSession();
        controller->requestScreenAccess();
    });
    footerLayout->addWidget(m_screenPrompt);
    m_searchButton = new QPushButton(QStringLiteral("Search"), footer);
    m_searchButton->setFlat(true);
    m_searchButton->setFont(footerFont);
    m_searchButton->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("magnifyingglass"), 11,
                                                     KitSystemColors::secondaryLabel().light, devicePixelRatioF())));
    m_searchButton->setToolTip(QStringLiteral("Search windows (Ctrl+F)"));
    connect(m_searchButton, &QPushButton::clicked, this, [controller = &m_controller] { controller->focusSearch(); });
    footerLayout->addWidget(m_searchButton);
    layout->addWidget(footer);

    // The cards are rebuilt before the page is chosen, so the grid already holds the new list when
    // updateState brings it forward.
    connect(&m_controller, &WindowSwitcherController::windowsChanged, this, [this] {
        rebuildCards();
        updateState();
    });
    // A session's column count is known only once its panel is sized, after its list came: a panel made
    // ahead (when the switcher is turned on) laid its first session's cards in the count it was made
    // with, one column.
    connect(&m_controller, &WindowSwitcherController::gridColumnsChanged, this, &SwitcherPanelView::rebuildCards);
    connect(&m_controller, &WindowSwitcherController::selectedIDChanged, this, &SwitcherPanelView::updateSelection);
    connect(&m_controller, &WindowSwitcherController::thumbnailsChanged, this, &SwitcherPanelView::updateThumbnails);
    connect(&m_controller, &WindowSwitcherController::messageChanged, this, &SwitcherPanelView::updateState);
    connect(&m_controller, &WindowSwitcherController::commandMessageChanged, this, &SwitcherPanelView::updateState);
    connect(&m_controller, &WindowSwitcherController::queryChanged, this, [this] {
        // setText moves the cursor to the end. When the change came from typing in this field the
        // texts already match, and skipping the call leaves the cursor where the user is editing.
        if (m_searchField->text() != m_controller.query())
            m_searchField->setText(m_controller.query());
        updateSearchRow();
        updateState();
        updateFooter();
    });
    connect(&m_controller, &WindowSwitcherController::searchFocusRequestChanged, this, [this] {
        // The request is compared as a number, so the search opens once for each new value and a
        // signal repeating the value already seen does nothing.
        if (m_controller.searchFocusRequest() != m_seenSearchRequest) {
            m_seenSearchRequest = m_controller.searchFocusRequest();
            startSearching();
        }
    });
    connect(&m_controller, &WindowSwitcherController::hasScreenAccessChanged, this, &SwitcherPanelView::updateFooter);
    connect(&m_controller, &WindowSwitcherController::usesHeldModifierChanged, this, &SwitcherPanelView::updateFooter);
    // Preferences decide the presentation, and with it card size and columns, as well as which
    // applications have their preview hidden, so the cards are refreshed along with the footer's
    // prompt.
    connect(&m_controller, &WindowSwitcherController::preferencesChanged, this, [this] {
        rebuildCards();
        updateFooter();
    });

    rebuildCards();
    updateState();
    updateSearchRow();
    updateFooter();
}

// Clears what the last session left in the view. Forgetting the card last told lets the same card
// be announced again, and taking the current request number keeps an old request from opening the
// search. The query text comes from the controller, so the search row still shows if a query is
// set.
void SwitcherPanelView::beginSession() {
    m_searching = false;
    m_toldCard = nullptr;
    m_seenSearchRequest = m_controller.searchFocusRequest();
    if (m_searchField->text() != m_controller.query())
        m_searchField->setText(m_controller.query());
    updateSearchRow();
    updateState();
    updateFooter();
    // Laid out for this session's frame before the selected card is brought into view: the last
    // session's scroll, or one worked out on the old size, would leave it off the panel.
    m_scroll->verticalScrollBar()->setValue(0);
    // Qt would otherwise put the layout off until its next event, and updateSelection below would
    // scroll using old positions.
    if (QLayout* own = layout())
        own->activate();
    updateSelection();
}

// Counts the columns the cards really occupy, from their places in the grid and not from the
// controller's number. Three cards in a grid allowed five columns give 3, and no cards give 0.
int SwitcherPanelView::cardColumns() const {
    int columns = 0;
    for (SwitcherWindowCard* card : m_cards) {
        const int index = m_gridLayout->indexOf(card);
        if (index < 0)
            continue;
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        m_gridLayout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        columns = std::max(columns, column + 1);
    }
    return columns;
}

// Matches cards to the controller's windows in list order. A window gets its own earlier card if
// there is one, else a card that no listed window claims, else a new one; what remains is hidden
// as a spare or deleted. The shown list, the lookup by identifier and the spares are all emptied
// first and filled again on the way, so none of them may be relied on halfway through.
void SwitcherPanelView::rebuildCards() {
    const SwitcherPreferences& preferences = m_controller.preferences();
    const SwitcherPresentation presentation = preferences.options().presentation;
    const QSizeF cardSize = SwitcherPanelLayout::cardSize(presentation);
    const int columns = presentation == SwitcherPresentation::list ? 1 : std::max(1, m_controller.gridColumns());
    const qint32 ownPid = qint32(m_controller.ownPid());
    const QList<SwitcherWindow>& windows = m_controller.windows();
    // Cards are kept, hidden, when their window leaves the list (every session ends with none) and
    // given back to the same window when it comes again, picture and all: making, laying out and
    // drawing 30 new cards cost more than the rest of the panel's opening.
    QHash<QUuid, SwitcherWindowCard*> kept = m_spareCards;
    // The key is the identifier of the window the card shows now, so a card comes back with its
    // picture when that window is still listed.
    for (SwitcherWindowCard* card : std::as_const(m_cards))
        kept.insert(card->window().id, card);
    m_spareCards.clear();
    m_cards.clear();
    m_cardsByID.clear();
    // Gathered up front so that a new window does not take the card of one further down the list.
    // With windows A and B and kept cards for B and C, A is given C's card and B keeps its own.
    QSet<QUuid> listed;
    for (const SwitcherWindow& window : windows)
        listed.insert(window.id);
    for (qsizetype index = 0; index < windows.size(); ++index) {
        const SwitcherWindow& window = windows[index];
        SwitcherWindowCard::Values values;
        values.window = window;
        // A window without a thumbnail leaves the image at its default, and the card is handed
        // these values whole.
        if (const auto image = m_controller.thumbnails().constFind(window.id); image != m_controller.thumbnails().cend())
            values.image = *image;
        values.selected = m_controller.selectedID() == window.id;
        values.presentation = presentation;
        values.previewHidden =
            preferences.previewExcludedBundleIDs && preferences.previewExcludedBundleIDs->contains(window.bundleID);
        values.ownPid = ownPid;
        SwitcherWindowCard* card = kept.take(window.id);
        if (!card && !kept.isEmpty()) {
            // A card no window of the list claims.
            for (auto it = kept.begin(); it != kept.end(); ++it) {
                if (!listed.contains(it.key())) {
                    card = it.value();
                    kept.erase(it);
                    break;
                }
            }
        }
        if (card) {
            card->setValues(std::move(values));
        } else {
            // The card's window changes with the list: its actions ask the card which one it shows.
            card = new SwitcherWindowCard(std::move(values), {}, {}, m_grid);
            card->setCommand([controller = &m_controller, card](SwitcherWindowCommand command) {
                controller->performCommand(command, card->window().id);
            });
            card->setAction([controller = &m_controller, card] { controller->confirm(card->window().id); });
            connect(card, &SwitcherWindowCard::contextMenuRequested, this,
                    [this, card](const QPoint& position) { showMenu(card, position); });
        }
        // The card may have been used in another presentation, where setFixedSize pinned its
        // width. Both width limits are therefore undone before just the height is fixed.
        if (presentation == SwitcherPresentation::list) {
            card->setMinimumWidth(0);
            card->setMaximumWidth(QWIDGETSIZE_MAX);
            card->setFixedHeight(int(cardSize.height()));
        } else {
            card->setFixedSize(cardSize.toSize());
        }
        // Cards fill row by row: with 5 columns, index 7 lands in row 1, column 2.
        const int row = int(index) / columns;
        const int column = int(index) % columns;
        // New cards and returning spares are not in the grid, so they get -1 here and are always
        // placed.
        const int at = m_gridLayout->indexOf(card);
        int placedRow = -1;
        int placedColumn = -1;
        int rowSpan = 0;
        int columnSpan = 0;
        if (at >= 0)
            m_gridLayout->getItemPosition(at, &placedRow, &placedColumn, &rowSpan, &columnSpan);
        // A card already in its cell is left alone, which spares the layout needless work. When
        // the order changes, two cards can share a cell until the loop reaches the second one and
        // moves it on.
        if (placedRow != row || placedColumn != column) {
            if (at >= 0)
                m_gridLayout->removeWidget(card);
            m_gridLayout->addWidget(card, row, column);
        }
        // A card from the spares was hidden when it was put away.
        card->show();
        m_cards.append(card);
        m_cardsByID.insert(window.id, card);
    }
    // Whatever is left in `kept` shows no listed window. Cards are stored as spares up to
    // spareCardLimit and the rest are deleted, which bounds the memory their pictures hold after a
    // long list.
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        SwitcherWindowCard* card = it.value();
        if (m_spareCards.size() >= spareCardLimit) {
            delete card;
            continue;
        }
        // Hidden and taken out of the grid, so that it neither shows nor holds a cell, yet it
        // remains a child of the grid widget, ready to be placed again.
        card->hide();
        m_gridLayout->removeWidget(card);
        m_spareCards.insert(it.key(), card);
    }
    updateSelection();
}

// Marks the selected card, clears the mark on the others, scrolls the selected one into view with
// 8 pixels to spare above and below, and has it announced. A selection with no card in the list
// scrolls nothing.
void SwitcherPanelView::updateSelection() {
    for (SwitcherWindowCard* card : m_cards)
        card->setSelected(m_controller.selectedID() == card->window().id);
    if (const std::optional<QUuid>& selected = m_controller.selectedID()) {
        if (SwitcherWindowCard* card = m_cardsByID.value(*selected))
            m_scroll->ensureWidgetVisible(card, 0, 8);
    }
    tellSelection();
}

void SwitcherPanelView::tellSelection() {
    const std::optional<QUuid>& selected = m_controller.selectedID();
    SwitcherWindowCard* card = selected ? m_cardsByID.value(*selected) : nullptr;
    // Repeated updates for the same card stay silent. While the panel is hidden nothing is
    // announced and the card is not remembered either, so showEvent can still tell it when the
    // panel appears.
    if (!card || card == m_toldCard || !window()->isVisible())
        return;
    m_toldCard = card;
    KitAnnouncement::announce(this, card->accessibleName());
}

// Runs the base handler, then catches up on the selection: the card tells its own part and the
// view announces it unless it already has.
void SwitcherPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A session's first selection is made before the panel shows, and its cards told nothing of it.
    if (const std::optional<QUuid>& selected = m_controller.selectedID())
        if (SwitcherWindowCard* card = m_cardsByID.value(*selected))
            card->tellSelection();
    tellSelection();
}

void SwitcherPanelView::updateThumbnails() {
    const QHash<QUuid, QImage>& thumbnails = m_controller.thumbnails();
    // A card whose window has no thumbnail now is given none, which clears a picture it still
    // held. Spare cards are not visited and keep theirs until they are used again.
    for (SwitcherWindowCard* card : m_cards) {
        const auto image = thumbnails.constFind(card->window().id);
        card->setImage(image == thumbnails.cend() ? std::nullopt : std::optional<QImage>(*image));
    }
}

// Chooses one page by priority: a failure message hides the list even when there are windows, the
// grid comes next, and the empty page is left for an empty list. The command message has its own
// label above the pages, so it can appear with any of them.
void SwitcherPanelView::updateState() {
    const std::optional<QString>& command = m_controller.commandMessage();
    m_commandLabel->setVisible(command.has_value());
    m_commandLabel->setText(command.value_or(QString()));
    if (const std::optional<QString>& message = m_controller.message()) {
        m_failureText->setText(*message);
        m_states->setCurrentWidget(m_failure);
    } else if (!m_controller.windows().isEmpty()) {
        m_states->setCurrentWidget(m_scroll);
    } else {
        // An empty list has two causes, and the query tells them apart: with text in it the filter
        // matched nothing, without it there was nothing to list.
        const bool searching = !m_controller.query().isEmpty();
        m_emptyTitle->setText(searching ? QStringLiteral("No Matching Windows") : QStringLiteral("No Windows to Switch"));
        m_emptyText->setText(searching ? QStringLiteral("Try another app name or window title.")
                                       : QStringLiteral("Open a window or change the switcher's filters."));
        m_states->setCurrentWidget(m_empty);
    }
}

void SwitcherPanelView::updateFooter() {
    m_hint->setText(footerHint());
    m_screenPrompt->setVisible(showsScreenRecordingPrompt());
    m_searchButton->setVisible(showsSearchButton());
}

void SwitcherPanelView::updateSearchRow() {
    m_searchRow->setVisible(showsSearchRow());
}

// Opens the row without touching the query, so it stays open while the text is still empty. The
// row is made visible before its field is given the focus.
void SwitcherPanelView::startSearching() {
    m_searching = true;
    updateSearchRow();
    updateFooter();
    m_searchField->setFocus();
}

// Plays a key held by the input side into the search field, because the panel does not accept
// keyboard focus. Answers true when the field used the key; false, as for any key while no search
// is open, leaves it to the caller.
bool SwitcherPanelView::forwardKey(const platform::HeldKey& key) {
    if (!m_searching)
        return false;
    using Kind = platform::HeldKey::Kind;
    switch (key.kind) {
    case Kind::text:
        // Goes in at the cursor and replaces any selected text.
        m_searchField->insert(key.text);
        break;
    case Kind::backspace:
        m_searchField->backspace();
        break;
    case Kind::left:
        // Cursor moves return here because they leave the query as it was. Text and backspace go
        // on to the call below, which hands the whole new text to the controller.
        m_searchField->cursorBackward(false);
        return true;
    case Kind::right:
        m_searchField->cursorForward(false);
        return true;
    default:
        return false;
    }
    m_controller.setQuery(m_searchField->text());
    return true;
}

// Gives the title of the failure or empty page, or an empty string while the grid is shown.
QString SwitcherPanelView::stateTitle() const {
    if (m_states->currentWidget() == m_failure)
        return m_failureTitle->text();
    if (m_states->currentWidget() == m_empty)
        return m_emptyTitle->text();
    return {};
}

QString SwitcherPanelView::shownFooterHint() const { return m_hint->text(); }

QString SwitcherPanelView::footerHint() const {
    return m_controller.usesHeldModifier() ? QStringLiteral("Release to switch · Esc cancels")
                                           : QStringLiteral("Arrows choose · Return switches · Esc cancels");
}

bool SwitcherPanelView::showsSearchRow() const {
    // A query keeps the row open even when no search was started here, so a list that is filtered
    // shows why.
    return m_searching || !m_controller.query().isEmpty();
}

bool SwitcherPanelView::showsSearchButton() const {
    // The exact opposite of showsSearchRow: the button offers the search just while the row is
    // closed. A change to one condition belongs in the other as well.
    return !m_searching && m_controller.query().isEmpty();
}

bool SwitcherPanelView::showsScreenRecordingPrompt() const {
    const SwitcherPreferences& preferences = m_controller.preferences();
    // The prompt needs all three: a presentation that has pictures, previews turned on, and access
    // still missing. Icons and the list never ask.
    return preferences.options().presentation == SwitcherPresentation::thumbnails && preferences.showsPreviews &&
           !m_controller.hasScreenAccess();
}

QString SwitcherPanelView::commandText() const {
    // isVisibleTo ignores whether the panel itself is showing, so the text can be read while the
    // panel is hidden.
    return m_commandLabel->isVisibleTo(this) ? m_commandLabel->text() : QString();
}

void SwitcherPanelView::showMenu(SwitcherWindowCard* card, const QPoint& globalPosition) {
    // Copied, because the list may change while the menu is open and the card may then be given to
    // another window. The menu's actions keep to the window it was opened for.
    const SwitcherWindow window = card->window();
    QMenu menu(this);
    const QList<std::pair<QString, bool>> items = card->menuItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An empty title stands for a separator but still uses up its index, so the numbers below
        // are positions in menuItems(), separators included. Reordering that list means changing
        // the cases here.
        if (items[i].first.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(items[i].first);
        action->setEnabled(items[i].second);
        connect(action, &QAction::triggered, this, [this, i, window] {
            switch (i) {
            case 0:
                m_controller.confirm(window.id);
                break;
            case 1:
                // Follows the state at the moment the menu opened, as the copied window holds it.
                m_controller.performCommand(window.isMinimized ? SwitcherWindowCommand::restore
                                                               : SwitcherWindowCommand::minimize,
                                            window.id);
                break;
            case 2:
                m_controller.performCommand(SwitcherWindowCommand::fullScreen, window.id);
                break;
            case 4:
                m_controller.performCommand(SwitcherWindowCommand::close, window.id);
                break;
            case 5:
                m_controller.performCommand(SwitcherWindowCommand::quitApp, window.id);
                break;
            default:
                break;
            }
        });
    }
    // Blocks in its own event loop until the menu closes, which is why the menu can live on the
    // stack.
    menu.exec(globalPosition);
}

} // namespace talvorn
