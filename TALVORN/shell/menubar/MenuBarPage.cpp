/*
 * Builds the page where the user picks the tray's value items, edits one item's look and puts
 * together the panel, then keeps those widgets in step with the model. A click on the strip or a
 * card, or a card's switch, ends in select, which remembers the kind, builds its editor through
 * rebuildEditor and calls refresh. The timer and the settings, statistics and battery signals go
 * straight to refresh, which reads the shown kinds and their values anew each time. The page holds
 * the selected kind itself, while the preview's background is read from the defaults whenever it
 * is needed.
 */
#include "TALVORN/shell/menubar/MenuBarPage.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/shell/delegate/ValueItemsSurface.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/MenuBarPanelBuilder.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/menubar/MenuBarIconsSection.h"
#include "TALVORN/statistics/menubar/MenuBarLookEditing.h"
#include "TALVORN/statistics/menubar/MenuBarLookEditor.h"
#include "TALVORN/statistics/menubar/MenuBarManager.h"
#include "TALVORN/statistics/menubar/MenuBarStrip.h"
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"
#include "TALVORN/statistics/valueitems/MenuBarValueSwitches.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/defaults/Defaults.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Both lambdas keep references, so the model and the settings have to outlive whatever holds the
// source: the strip and the look editor's callback, which carries a copy. Looks and values are
// read at each call, so a changed preference shows at the next redraw without a new source.
MenuBarItemsSource itemsSource(AppModel& model, InterfaceSettings& interface) {
    return MenuBarItemsSource{
        [&interface](MenuBarValueKind kind) { return interface.preferences().menuBarLook(kind); },
        [&model](MenuBarValueKind kind, const QDateTime&) {
            // The date handed in goes unused: the value is worked out from the model's inputs as
            // they stand at the call.
            return MenuBarValueContent::content(kind, ValueItemsSurface::inputs(model));
        }};
}

// Stacks the parts top to bottom in list order. Each part becomes a child of the returned host and
// is deleted with it; the host itself has no parent yet, so the caller has to place it.
QWidget* column(QList<QWidget*> parts, int spacing) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts)
        layout->addWidget(part);
    return host;
}

} // namespace

MenuBarPage::MenuBarPage(AppModel& model, InterfaceSettings& interface, QWidget* parent)
    : QWidget(parent), m_model(model), m_interface(&interface) {
    const MenuBarItemsSource source = itemsSource(model, interface);

    m_background = new KitSegmentedControl({QStringLiteral("Dark"), QStringLiteral("Light")});
    m_background->setAccessibleName(QStringLiteral("Tray"));
    m_background->setToolTip(QStringLiteral("Preview on a dark or a light tray"));
    // Set before the connection below, so showing the stored choice does not run setLightPreview.
    // Index 0 is dark and 1 is light, which the handler turns back into a bool.
    m_background->setCurrentIndex(lightPreview() ? 1 : 0);
    connect(m_background, &KitSegmentedControl::currentIndexChanged, this, [this](int index) { setLightPreview(index == 1); });
    // The strip is told whether it is dark while the page stores whether it is light, hence the
    // negation here and wherever a strip or an editor is made.
    m_strip = new MenuBarStrip(source, shownKinds(), !lightPreview(), m_selected, [this](MenuBarValueKind kind) { select(kind); });
    m_caption = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    auto* preview = new V3Section(QStringLiteral("preview"), QStringLiteral("Your tray"), column({m_strip, m_caption}, 8),
                                  m_background);

    m_count = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    auto* cardsHost = new QWidget;
    auto* grid = new EqualGrid(150, 12, 6, cardsHost);
    // A kind whose tool this build lacks gets no card: there is nothing a user could switch on.
    for (const MenuBarValueKind kind : offeredMenuBarValueKinds()) {
        // The callback given to the card switches the kind on or off, while a click on the card
        // only selects it for the editor. `kind` is captured by value, as the loop variable is
        // gone by the time either runs.
        auto* card = new MenuBarItemCard(kind, [this, kind] { toggle(kind); });
        connect(card, &QAbstractButton::clicked, this, [this, kind] { select(kind); });
        grid->addWidget(card);
        m_cards.append(card);
    }
    auto* items = new V3Section(QStringLiteral("items"), QStringLiteral("Items"), cardsHost, m_count);

    // A lasting holder for the look editor: rebuildEditor deletes and adds the section inside it,
    // so its place between the items and the panel stays put.
    m_lookSection = new QWidget;
    auto* lookLayout = new QVBoxLayout(m_lookSection);
    lookLayout->setContentsMargins(0, 0, 0, 0);

    m_builder = new MenuBarPanelBuilder(model, interface);
    auto* panel = new V3Section(QStringLiteral("panel"), QStringLiteral("Panel"), m_builder,
                                new KitText(QStringLiteral("Opens from TALVORN's tray icon"), KitFont::make(11, QFont::Normal),
                                            KitSystemColors::secondaryLabel()));

    auto* intro = new KitText(QStringLiteral("Choose what TALVORN shows in the tray and how it looks, and build the panel "
                                             "that opens from TALVORN's tray icon. Home keeps its own controls."),
                              KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    QList<QWidget*> parts{intro, preview, items, m_lookSection, panel};
    // Without a manager m_icons stays null, and the check on it further down then leaves the icons
    // entry out of the page's section list too.
    if (MenuBarManager* manager = model.menuBarManager()) {
        m_icons = new MenuBarIconsSection(*manager);
        parts.append(m_icons);
    }
    QWidget* content = column(parts, V3Page::columnSpacing);

    V3Page::Inputs inputs;
    const TalvornDestination destination = TalvornDestination::menuBar;
    inputs.destination = V3PageDestination{destinationName(destination), destinationTitle(destination),
                                           destinationSymbol(destination), destinationCategory(destination)};
    // The ids repeat those given to the V3Section widgets, "look" being the one rebuildEditor
    // uses, so keep the two in step.
    inputs.sections = {
        {QStringLiteral("preview"), QStringLiteral("Your tray"), QStringLiteral("menubar.rectangle"), true},
        {QStringLiteral("items"), QStringLiteral("Items"), QStringLiteral("square.grid.3x2"), true},
        {QStringLiteral("look"), QStringLiteral("Look"), QStringLiteral("paintbrush"), true},
        {QStringLiteral("panel"), QStringLiteral("Panel"), QStringLiteral("rectangle.grid.2x2"), true},
    };
    if (m_icons)
        inputs.sections.append({QStringLiteral("icons"), QStringLiteral("Tray icons"), QStringLiteral("eye.slash"), true});
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = content;
    m_page = new V3Page(std::move(inputs), *interface.defaults());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // The items' values move on their own; the grid is redrawn on the strip's schedule.
    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::seconds(2));
    connect(m_timer, &QTimer::timeout, this, &MenuBarPage::refresh);
    m_timer->start();
    connect(&interface, &InterfaceSettings::preferencesChanged, this, &MenuBarPage::refresh);
    // Both controllers are optional. Without one its signals are left out, and the timer still
    // brings the page up to date.
    if (StatisticsController* statistics = model.statistics()) {
        connect(statistics, &StatisticsController::preferencesChanged, this, &MenuBarPage::refresh);
        connect(statistics, &StatisticsController::monitoringStateChanged, this, &MenuBarPage::refresh);
    }
    if (BatteryController* battery = model.batteryController()) {
        connect(battery, &BatteryController::preferencesChanged, this, &MenuBarPage::refresh);
        connect(battery, &BatteryController::enabledChanged, this, &MenuBarPage::refresh);
    }
    // The editor is built first, so the refresh that follows covers it and its switch as well.
    rebuildEditor();
    refresh();
}

QList<MenuBarValueKind> MenuBarPage::shownKinds() const {
    QList<MenuBarValueKind> shown;
    for (const MenuBarValueKind kind : offeredMenuBarValueKinds()) {
        if (ValueItemsSurface::isShown(m_model, kind))
            shown.append(kind);
    }
    return shown;
}

// Falls back to the dark preview: the result is false when nothing is stored, and also once the
// settings object is gone, as m_interface is a QPointer that clears itself.
bool MenuBarPage::lightPreview() const {
    return m_interface && m_interface->defaults()->boolean(QString::fromLatin1(lightPreviewKey)).value_or(false);
}

void MenuBarPage::setLightPreview(bool light) {
    // The equality check also ends a loop: moving the control below can emit currentIndexChanged,
    // which comes back here, finds the value already stored and returns. That is why the value is
    // stored before the control is moved.
    if (!m_interface || light == lightPreview())
        return;
    (void)m_interface->defaults()->setValue(QString::fromLatin1(lightPreviewKey), light);
    m_background->setCurrentIndex(light ? 1 : 0);
    m_strip->setDark(!light);
    // The editor is told its background only when it is built, so a new background takes a new
    // editor.
    rebuildEditor();
}

void MenuBarPage::select(MenuBarValueKind kind) {
    if (kind == m_selected)
        return;
    // Has to change before the calls below, as rebuildEditor and refresh both read it.
    m_selected = kind;
    m_strip->setSelected(kind);
    rebuildEditor();
    refresh();
}

void MenuBarPage::toggle(MenuBarValueKind kind) {
    ValueItemsSurface::setShown(m_model, kind, !ValueItemsSurface::isShown(m_model, kind));
    // select returns early when the kind is already selected, so the refresh after it is what
    // shows the new state in that case.
    select(kind);
    refresh();
}

void MenuBarPage::rebuildEditor() {
    if (!m_interface)
        return;
    // Deleting null does nothing on the first call. Later the old section goes, so m_editor and
    // m_lookSwitch are not to be used until they are set again below; nothing in between may call
    // refresh.
    delete m_editorSlot;
    // Copied so that the callbacks stay with the kind this editor was built for, even after
    // m_selected moves on.
    const MenuBarValueKind kind = m_selected;
    InterfaceSettings* interface = m_interface;
    MenuBarLookEditor::Dependencies dependencies{
        kind, !lightPreview(), [interface, kind] { return interface->preferences().menuBarLook(kind); },
        [interface, kind](const MenuBarLook& look) {
            (void)interface->update([kind, &look](InterfacePreferences& preferences) {
                // `look` is held by reference, so this change has to run before the callback
                // returns.
                preferences.menuBarLooks = menubarlook::storing(preferences.menuBarLooks, kind, look);
            });
        },
        [source = itemsSource(m_model, *interface), kind](const QDateTime& now) { return source.content(kind, now); },
        std::nullopt, {}};
    // The reverse of `ready` in refresh: a kind is usable only when it is wired and nothing makes
    // it unavailable. Otherwise a system kind or the battery gets a notice and a callback that
    // turns its module on; another kind gets neither.
    if (const std::optional<QString> reason = ValueItemsSurface::unavailableReason(m_model, kind); reason || !ValueItemsSurface::isWired(kind)) {
        if (MenuBarValueSwitches::isSystemKind(kind)) {
            dependencies.notice = QStringLiteral("This value comes from System sampling, which is off.");
            dependencies.turnOn = [this] { m_model.setModuleEnabled(TalvornModule::statistics, true); };
        } else if (kind == MenuBarValueKind::battery) {
            dependencies.notice = QStringLiteral("Battery monitoring is off.");
            dependencies.turnOn = [this] { m_model.setModuleEnabled(TalvornModule::battery, true); };
        }
    }
    m_editor = new MenuBarLookEditor(std::move(dependencies));
    auto* toggleSwitch = new KitSwitch;
    toggleSwitch->setAccessibleName(QStringLiteral("Show in the tray"));
    toggleSwitch->setToolTip(QStringLiteral("Show in the tray"));
    // Set before the connection, so showing the present state does not count as a flip by the user
    // and call setShown.
    toggleSwitch->setChecked(ValueItemsSurface::isShown(m_model, kind));
    toggleSwitch->setEnabled(ValueItemsSurface::isWired(kind));
    connect(toggleSwitch, &QAbstractButton::toggled, this, [this, kind](bool on) {
        ValueItemsSurface::setShown(m_model, kind, on);
        refresh();
    });
    m_lookSwitch = toggleSwitch;
    m_editorSlot = new V3Section(QStringLiteral("look"), QStringLiteral("Look: ") + title(kind), m_editor, toggleSwitch);
    m_lookSection->layout()->addWidget(m_editorSlot);
}

void MenuBarPage::refresh() {
    if (!m_interface)
        return;
    const QList<MenuBarValueKind> shown = shownKinds();
    // Qt 6.4 compares two empty lists with memcmp on null pointers, which the sanitizer stops on.
    const QList<MenuBarValueKind>& drawn = m_strip->kinds();
    // With cpu and battery drawn and battery now switched off, the sizes 1 and 2 differ and the
    // strip is replaced. The same kinds in the same order keep the strip, which then only
    // repaints.
    if (shown.size() != drawn.size() || (!shown.isEmpty() && shown != drawn)) {
        // The strip takes its kinds once: a new list is a new strip.
        auto* strip = new MenuBarStrip(itemsSource(m_model, *m_interface), shown, !lightPreview(), m_selected,
                                       [this](MenuBarValueKind kind) { select(kind); });
        // replaceWidget hands back the old layout item, which the caller owns, hence the delete.
        // The widget is left alone by that, so the old strip is deleted separately once it is out
        // of the layout.
        delete m_strip->parentWidget()->layout()->replaceWidget(m_strip, strip);
        delete m_strip;
        m_strip = strip;
    }
    m_strip->update();
    m_caption->setText(shown.isEmpty()
                           ? QStringLiteral("Nothing of TALVORN's is in the tray yet besides its own icon. Pick items below.")
                           : QStringLiteral("Click an item to change its look."));
    // Counted against the kinds offered: with three switched on out of eight offered it reads "3
    // of 8 shown".
    m_count->setText(QStringLiteral("%1 of %2 shown").arg(shown.size()).arg(offeredMenuBarValueKinds().size()));
    const MenuBarItemsSource source = itemsSource(m_model, *m_interface);
    const QDateTime now = QDateTime::currentDateTime();
    for (MenuBarItemCard* card : std::as_const(m_cards)) {
        const MenuBarValueKind kind = card->kind();
        const bool ready = ValueItemsSurface::isWired(kind) && !ValueItemsSurface::unavailableReason(m_model, kind);
        card->present(source.content(kind, now), source.look(kind), shown.contains(kind), ready, kind == m_selected);
    }
    if (m_lookSwitch) {
        // Without the blocker setChecked could emit toggled, whose handler calls setShown and then
        // refresh again.
        const QSignalBlocker blocker(m_lookSwitch);
        m_lookSwitch->setChecked(shown.contains(m_selected));
    }
    if (m_editor)
        m_editor->refresh();
}

} // namespace talvorn
