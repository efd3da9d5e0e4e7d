/*
 * Edits a private copy of the notch options through chips in three flow sections. A chip's click
 * goes through change(), which alters m_draft and then rebuilds the chips from it, so the chips
 * hold no state of their own that could drift from the draft. Only done() hands the draft to
 * saveLayout; cancel() just leaves. The service callbacks are checked before use, so any of them
 * may be unset.
 */
#include "TALVORN/island/views/IslandEditView.h"

#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandEditChip.h"
#include "TALVORN/island/views/IslandFlow.h"
#include "TALVORN/island/views/IslandLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>
#include <array>

namespace talvorn {

namespace {

// At a fixed pixel size, as all of the island's text (see IslandView's pixelFont for why).
QLabel* islandText(const QString& text, int pixels, QFont::Weight weight, double opacity) {
    // Made without a parent: the layout it is added to gives it one. The opacity is scaled to 255
    // and cut to a whole number, so 0.45 becomes 114.
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1);").arg(int(opacity * 255)));
    return label;
}

// The prominent button is nearly white, hence its black content. Hover keeps the resting fill, so
// only a press changes how the button looks.
IslandButton* barButton(const QString& title, bool prominent) {
    IslandButton::Look look;
    look.title = title;
    look.titlePixels = 11.5;
    look.padding = 12;
    look.height = 24;
    look.fill = prominent ? 0.92 : 0.14;
    look.hoverFill = look.fill;
    look.pressedFill = prominent ? 0.75 : 0.24;
    look.content = 1;
    look.hoverContent = 1;
    look.blackContent = prominent;
    return new IslandButton(look);
}

} // namespace

// The draft is read through m_services, so that member must stay declared before m_draft: members
// are initialized in declaration order.
IslandEditView::IslandEditView(const IslandViewServices& services, std::function<void()> endEditing,
                               std::function<void()> closeIsland, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_endEditing(std::move(endEditing))
    , m_closeIsland(std::move(closeIsland))
    , m_draft(NotchLayoutDraft::from(m_services.notchOptions ? m_services.notchOptions() : IslandNotchOptions{})) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The order here fixes the section numbers: rebuild() and chips() reach the flows by index, so
    // moving an entry means changing the indices there too.
    const std::array<std::pair<QString, QString>, 3> headers{
        std::pair{QStringLiteral("Pages"), QStringLiteral("Click to show or hide; arrows change the order.")},
        std::pair{QStringLiteral("Beside the island"), QStringLiteral("What may show on both sides of the island.")},
        std::pair{QStringLiteral("When you drop files"),
                  QStringLiteral("Up to %1 tiles, in this order.").arg(NotchLayoutDraft::mostDropTiles)}};
    for (const auto& [title, detail] : headers) {
        auto* section = new QWidget;
        auto* stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(5);
        auto* header = new QWidget;
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(islandText(title, 12, QFont::Bold, 1));
        line->addWidget(islandText(detail, 11, QFont::Normal, 0.45), 1);
        stack->addWidget(header);
        auto* flow = new QWidget;
        // Constructing the layout with `flow` as its parent installs it, which is why rebuild()
        // can rely on flow->layout().
        new IslandFlow(5, flow);
        stack->addWidget(flow);
        m_flows.push_back(flow);
        column->addWidget(section);
    }
    m_problem = islandText(QString(), 11, QFont::Medium, 0.9);
    m_problem->setWordWrap(true);
    // Replaces the white style sheet set by islandText, so the opacity passed there has no effect
    // on this label.
    m_problem->setStyleSheet(QStringLiteral("color: #FF9F0A;"));
    m_problem->hide();
    column->addWidget(m_problem);

    IslandButton::Look plain;
    plain.title = QStringLiteral("All settings…");
    plain.titlePixels = 11;
    plain.padding = 0;
    plain.hoverFill = 0;
    plain.pressedFill = 0;
    plain.content = 0.6;
    plain.hoverContent = 0.85;
    m_allSettings = new IslandButton(plain);
    m_cancel = barButton(QStringLiteral("Cancel"), false);
    m_done = barButton(QStringLiteral("Done"), true);
    auto* bar = new QWidget;
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(0, 0, 0, 0);
    barLine->addWidget(m_allSettings);
    barLine->addStretch(1);
    barLine->addWidget(m_cancel);
    barLine->addWidget(m_done);
    column->addWidget(bar);

    // The island is closed before the main window opens. m_services is still read after
    // closeIsland returns, so that callback must not delete this view on the spot.
    connect(m_allSettings, &QAbstractButton::clicked, this, [this] {
        if (m_closeIsland)
            m_closeIsland();
        if (m_services.openMainWindow)
            m_services.openMainWindow(TalvornDestination::notch);
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &IslandEditView::cancel);
    connect(m_done, &QAbstractButton::clicked, this, &IslandEditView::done);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &IslandEditView::cancel);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &IslandEditView::done);
    rebuild();
}

// A section out of range gives an empty list, as value() then returns null. Chips that rebuild()
// has retired have left the layout, so they are not found here even while they wait to be deleted.
QList<IslandEditChip*> IslandEditView::chips(int section) const {
    QList<IslandEditChip*> found;
    QLayout* flow = m_flows.value(section) ? m_flows[section]->layout() : nullptr;
    for (int i = 0; flow && i < flow->count(); ++i) {
        if (auto* chip = dynamic_cast<IslandEditChip*>(flow->itemAt(i)->widget()))
            found.push_back(chip);
    }
    return found;
}

// The one way chips alter the draft. Rebuilding everything, not just the clicked chip, keeps the
// arrows right, since a move also changes what its neighbours can do.
void IslandEditView::change(const std::function<void(NotchLayoutDraft&)>& operation) {
    operation(m_draft);
    rebuild();
}

// Any outcome but refused ends editing. Without a saveLayout callback, a default-constructed
// result takes the place of the answer.
void IslandEditView::done() {
    const IslandLayoutSaving saving =
        m_services.saveLayout ? m_services.saveLayout(m_draft.saved()) : IslandLayoutSaving{};
    if (saving.outcome == IslandLayoutSaving::Outcome::refused) {
        // The draft stays, so the user can change it or cancel knowing it was not kept.
        m_problem->setText(saving.reason);
        m_problem->show();
        return;
    }
    if (m_endEditing)
        m_endEditing();
}

// Nothing has been saved before Done, so there is nothing to undo: leaving is enough.
void IslandEditView::cancel() {
    if (m_endEditing)
        m_endEditing();
}

void IslandEditView::rebuild() {
    // Empties each flow before filling it again; takeAt(0) returns null once no item is left,
    // which ends the inner loop.
    for (QWidget* flow : m_flows) {
        // The chip that was clicked is still in its click: it goes once the event is over.
        while (QLayoutItem* item = flow->layout()->takeAt(0)) {
            if (QWidget* chip = item->widget()) {
                // Deletion is deferred, so without this the old chip would stay visible among the
                // new ones until then.
                chip->hide();
                chip->deleteLater();
            }
            // takeAt hands over the layout item, and deleting it leaves its widget alone; the
            // widget goes through deleteLater above.
            delete item;
        }
    }
    const auto add = [this](int section, IslandEditChip::Choice choice) {
        auto* chip = new IslandEditChip(std::move(choice), m_flows[section]);
        m_flows[section]->layout()->addWidget(chip);
        // After a click the view is already on screen, where a new child starts out hidden; this
        // shows it at once.
        chip->show();
    };
    const NotchLayoutDraft& d = m_draft;
    for (qsizetype i = 0; i < d.tabs.size(); ++i) {
        const IslandTab tab = d.tabs[i];
        // The last value locks the `now` page: its chip ignores the toggle set below but can still
        // be moved.
        IslandEditChip::Choice choice{islandTabSymbol(tab), islandTabTitle(tab), d.showsTab(tab), tab == IslandTab::now};
        // The first page gets no left arrow and the last no right one. The callbacks capture the
        // page itself, not its index, so they don't depend on the position it had here.
        if (i > 0)
            choice.moveLeft = [this, tab] { change([tab](NotchLayoutDraft& draft) { draft.moveTab(tab, -1); }); };
        if (i + 1 < d.tabs.size())
            choice.moveRight = [this, tab] { change([tab](NotchLayoutDraft& draft) { draft.moveTab(tab, 1); }); };
        choice.toggle = [this, tab] { change([tab](NotchLayoutDraft& draft) { draft.toggleTab(tab); }); };
        add(0, std::move(choice));
    }
    // No move callbacks are set, so these chips have no arrows and always stand in settingsOrder.
    for (IslandActivityKind kind : NotchLayoutDraft::settingsOrder) {
        IslandEditChip::Choice choice{islandActivityKindSymbol(kind), islandActivityKindTitle(kind), d.showsActivity(kind),
                                      false};
        choice.toggle = [this, kind] { change([kind](NotchLayoutDraft& draft) { draft.toggleActivity(kind); }); };
        add(1, std::move(choice));
    }
    // Only the tiles this machine can show, as the settings sheet lists them.
    const NotchDropTileHost host = m_services.dropTileHost ? m_services.dropTileHost()
                                                           : NotchDropTileHost{true, true, true, true};
    // The draft's own tiles come first, then the remaining available ones, so switched-off tiles
    // stand at the end and can still be switched on. Without a dropTileHost callback, all four of
    // the host's flags are taken as true.
    QList<NotchDropTile> tiles = availableNotchDropTiles(d.dropTiles, host);
    for (NotchDropTile tile : availableNotchDropTiles(QList<NotchDropTile>(allNotchDropTiles.begin(), allNotchDropTiles.end()), host)) {
        if (!tiles.contains(tile))
            tiles.push_back(tile);
    }
    for (NotchDropTile tile : tiles) {
        // Counted in the draft's list, not in the filtered one shown; -1 means the tile is
        // switched off.
        const qsizetype place = d.dropTiles.indexOf(tile);
        IslandEditChip::Choice choice{notchDropTileSymbol(tile), notchDropTileTitle(tile), place >= 0, false};
        if (place > 0)
            choice.moveLeft = [this, tile] { change([tile](NotchLayoutDraft& draft) { draft.moveDropTile(tile, -1); }); };
        // The check for place >= 0 matters: for a switched-off tile -1 + 1 is 0, which would pass
        // the second test whenever the draft has any tile. In a draft of three, place 2 fails it,
        // as 3 < 3 is false.
        if (place >= 0 && place + 1 < d.dropTiles.size())
            choice.moveRight = [this, tile] { change([tile](NotchLayoutDraft& draft) { draft.moveDropTile(tile, 1); }); };
        choice.toggle = [this, tile] { change([tile](NotchLayoutDraft& draft) { draft.toggleDropTile(tile); }); };
        add(2, std::move(choice));
    }
}

} // namespace talvorn
