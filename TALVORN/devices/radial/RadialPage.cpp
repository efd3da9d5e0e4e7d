/*
 * Builds the settings page for the radial menu and keeps it in step with the controller. The
 * controls write to the controller, or to the ring editor for the ready-made sets, and do not
 * update the page themselves; the signals of both lead to one refresh, which reads the whole state
 * again and fills in the widgets. The Options sheet is built on request and can go away while the
 * page lives, so its controls are held by guarded pointers and skipped when gone. Whatever the
 * page needs from the rest of the application comes through optional hooks.
 */
#include "TALVORN/devices/radial/RadialPage.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/radial/RadialColors.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/devices/radial/RadialRingEditor.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Step.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The ring's switches, each bound to one field of the settings.
struct RingSwitch {
    // Plain C strings let the table be constexpr; they become QStrings when the rows are built.
    const char* title;
    // Null when the row has no hint line.
    const char* hint;
    // A pointer to a member, so one handler can write any of the switches and one loop can read
    // them.
    bool RadialPreferences::*field;
};
// The rows in the Options sheet are made in this order and matched to this table by index in
// refreshOptions().
constexpr RingSwitch ringSwitches[] = {
    {"Names under icons", nullptr, &RadialPreferences::showsLabels},
    {"Open at the pointer", "Off: in the middle of the screen", &RadialPreferences::atPointer},
    {"Light up in the accent colour", "Off: a quiet grey", &RadialPreferences::accentHover},
    {"Faster animation", nullptr, &RadialPreferences::fastAnimation},
};

// Titles in the order of allRadialSizes(), since the segmented control reports a bare index that
// is looked up there. Each is the stored name with a capital: "small" becomes "Small". Taking
// name[0] relies on stored names not being empty.
QStringList sizeTitles() {
    QStringList titles;
    for (RadialSize size : allRadialSizes()) {
        QString name = radialSizeRawValue(size);
        name[0] = name[0].toUpper();
        titles << name;
    }
    return titles;
}

// What the user holds to open the ring, as the header and the steps name it.
QString triggerName(const RadialPreferences& preferences) {
    switch (preferences.trigger) {
    case RadialTrigger::holdKey: return radialHoldKeyTitle(preferences.holdKey);
    case RadialTrigger::shortcut:
        return preferences.shortcut ? preferences.shortcut->displayText() : QStringLiteral("your shortcut");
    case RadialTrigger::mouseButton:
        // Lower case because the name lands in the middle of a sentence: button 2 gives "the
        // middle button".
        return QStringLiteral("the ") + RadialPage::mouseButtonName(preferences.mouseButton).toLower();
    }
    return {};
}

QString ringSummary(const RadialPreferences& preferences) {
    // A ring belongs to a single application exactly when it has an application id, so the
    // Everywhere ring is not counted.
    const auto apps = std::ranges::count_if(preferences.menus, [](const RadialMenu& menu) { return bool(menu.appBundleID); });
    return apps == 0 ? QStringLiteral("One menu everywhere")
                     : QStringLiteral("One menu everywhere and %1 for single apps").arg(apps);
}

// The trigger's name is built into the first step's title, which is why refresh() makes the steps
// again when that name changes.
QList<V3Step> howItWorks(const QString& trigger) {
    return {{QStringLiteral("hand.tap"), QStringLiteral("Hold ") + trigger,
             QStringLiteral("In any app. The ring opens at the pointer.")},
            {QStringLiteral("arrow.up.right"), QStringLiteral("Move towards a slice"),
             QStringLiteral("Just the direction. No need to aim precisely.")},
            {QStringLiteral("hand.raised"), QStringLiteral("Let go"),
             QStringLiteral("The slice runs in the app you were in. Esc or the middle closes it.")}};
}

// The hold key's case name, as the dictation key is named.
QString holdKeyCaseName(RadialHoldKey key) {
    // These strings are compared with what the dictationKey hook returns, so they must stay equal
    // to the names used there; they are not for display.
    switch (key) {
    case RadialHoldKey::rightOption: return QStringLiteral("rightOption");
    case RadialHoldKey::rightControl: return QStringLiteral("rightControl");
    case RadialHoldKey::rightCommand: return QStringLiteral("rightCommand");
    case RadialHoldKey::function: return QStringLiteral("function");
    case RadialHoldKey::leftControl: return QStringLiteral("leftControl");
    }
    return {};
}

} // namespace

// Takes the stored number. Three buttons have names of their own; another one is shown by the
// number that RadialController::xButtonOf() gives for it, which is why this text can differ from
// the stored value.
QString RadialPage::mouseButtonName(int button) {
    switch (button) {
    case 2: return QStringLiteral("Middle button");
    case 3: return QStringLiteral("Back button");
    case 4: return QStringLiteral("Forward button");
    default: return QStringLiteral("Mouse button %1").arg(RadialController::xButtonOf(button));
    }
}

// The page keeps a reference to the controller, which must outlive it. The widgets are made first,
// then the page around them, then the connections, and refresh() comes last because it uses the
// editor, the steps holder and the ready-made text without checking them.
RadialPage::RadialPage(RadialController& controller, platform::Defaults& defaults, V3PageDestination destination,
                       QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_enabled(new V2SwitchRow(QStringLiteral("Radial Menu"), QString(), QStringLiteral("circle.circle"),
                                controller.preferences().enabled))
    , m_preview(new RadialRing)
    , m_message(new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel())) {
    setObjectName(QStringLiteral("RadialPage"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(V3Page::columnSpacing);
    auto* intro = new KitText(QStringLiteral("A ring of your apps, actions and shortcuts, right where the pointer is. "
                                             "Hold a key, move towards a slice, let go."),
                              V3Palette::body(), KitSystemColors::secondaryLabel(), content);
    intro->setMaxLines(0);
    layout->addWidget(intro);

    // The switch, with the ring being edited in miniature.
    auto* tryIt = new V2Button(QStringLiteral("Try It"), QStringLiteral("play"), V2Button::Role::normal,
                               KitSystemColors::accent());
    tryIt->setToolTip(QStringLiteral("Shows this menu in the middle of the screen; click a slice or press Esc"));
    auto* card = new V3Card(16);
    auto* cardRow = new QHBoxLayout;
    cardRow->setSpacing(16);
    // Room below the disc for its shadow.
    m_preview->setFixedSize(144, 144);
    // The miniature is for looking at only; clicks and hovering pass through it to the card.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Icons are looked up by the controller, so the ring widget needs no knowledge of
    // applications.
    m_preview->applicationIcon = [this](const QString& entry) { return m_controller.applicationIcon(entry); };
    cardRow->addWidget(m_preview, 0, Qt::AlignVCenter);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->addWidget(m_enabled);
    m_message->setMaxLines(0);
    cardColumn->addWidget(m_message);
    cardRow->addLayout(cardColumn, 1);
    card->contentLayout()->addLayout(cardRow);
    layout->addWidget(new V3Section(QStringLiteral("radial"), QStringLiteral("Radial menu"), card, tryIt));

    // Left empty here; refresh() puts the steps in, as their text depends on the trigger.
    m_stepsHolder = new QWidget;
    auto* steps = new QVBoxLayout(m_stepsHolder);
    steps->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new V3Section(QStringLiteral("how"), QStringLiteral("How it works"), m_stepsHolder));

    // Created before the ideas below, whose buttons act on it, and before the first refresh(),
    // which reads its current ring.
    m_editor = new RadialRingEditor(controller);
    layout->addWidget(new V3Section(QStringLiteral("slices"), QStringLiteral("Slices"), m_editor, m_editor->trailing()));

    auto* ideas = new QWidget;
    auto* ideasColumn = new QVBoxLayout(ideas);
    ideasColumn->setContentsMargins(0, 0, 0, 0);
    ideasColumn->setSpacing(12);
    m_readyMadeText = new KitText(QString(), V3Palette::detail(), KitSystemColors::secondaryLabel(), ideas);
    m_readyMadeText->setMaxLines(0);
    ideasColumn->addWidget(m_readyMadeText);
    auto* cards = new QWidget(ideas);
    auto* grid = new EqualGrid(200, 12, 4, cards);
    for (const RadialRings::ReadyMade& set : RadialRings::readyMadeSets()) {
        auto* idea = new V3Idea(set.symbol, set.title, set.text, radialTint(), QStringLiteral("Use"), cards);
        // The commands are copied into the handler so that it does not depend on the loop's
        // reference when the click comes. The slices are made at each click and go into the ring
        // being edited at that moment, not the one shown when the card was built.
        connect(idea, &QAbstractButton::clicked, this,
                [this, commands = set.commands] { m_editor->replaceTopLevel(RadialRings::slicesOf(commands)); });
        grid->addWidget(idea);
        m_ideas.append(idea);
    }
    ideasColumn->addWidget(cards);
    layout->addWidget(new V3Section(QStringLiteral("ideas"), QStringLiteral("Ready-made"), ideas));
    layout->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    // The first four ids repeat those of the sections placed in the column above, so change them
    // together. "options" has no section there: it is the one that openSheet below answers to.
    inputs.sections = {{QStringLiteral("radial"), QStringLiteral("Radial menu"), QStringLiteral("circle.circle"), true},
                       {QStringLiteral("how"), QStringLiteral("How it works"), QStringLiteral("questionmark.circle"), true},
                       {QStringLiteral("slices"), QStringLiteral("Slices"), QStringLiteral("chart.pie"), true},
                       {QStringLiteral("ideas"), QStringLiteral("Ready-made"), QStringLiteral("sparkles"), true},
                       {QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("slider.horizontal.3"), false}};
    inputs.openSheet = [this](const V3SectionItem& item) {
        if (item.id == QLatin1String("options"))
            showOptions();
    };
    inputs.content = content;
    // The argument can be ignored because showOptions() sets the only sheet this page has.
    inputs.sheetContent = [this](const PageSheet&) { return buildOptions(); };
    m_page = new V3Page(std::move(inputs), defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    connect(m_enabled, &V2SwitchRow::toggled, this, [this](bool on) { m_controller.setEnabled(on); });
    // The hook is looked up at each call, as setHooks() runs after this constructor. The test is
    // needed because calling an empty std::function throws.
    m_editor->setShortcutRecording = [this](bool recording) {
        if (m_hooks.setShortcutRecording)
            m_hooks.setShortcutRecording(recording);
    };
    connect(tryIt, &V2Button::clicked, this, &RadialPage::tryRing);
    // Preferences, message, shortcut state and the editor's current ring all lead to the same full
    // refresh, so no handler has to know which widgets a change touches.
    connect(&m_controller, &RadialController::preferencesChanged, this, &RadialPage::refresh);
    connect(&m_controller, &RadialController::messageChanged, this, &RadialPage::refresh);
    connect(&m_controller, &RadialController::shortcutStateChanged, this, &RadialPage::refresh);
    connect(m_editor, &RadialRingEditor::currentMenuChanged, this, &RadialPage::refresh);
    // Fills in the texts left empty above and creates the first set of steps.
    refresh();
}

// Does nothing while a sheet is already set, so a second request does not replace the controls in
// use.
void RadialPage::showOptions() {
    if (!m_page->sheet())
        m_page->setSheet(PageSheet{QStringLiteral("options"), QStringLiteral("Options"), false});
}

// Called by the page for the sheet's content, and makes a new set of controls each time. The
// members are QPointers, which turn null when Qt deletes the widgets, so the rest of the page can
// tell whether the sheet still exists.
QWidget* RadialPage::buildOptions() {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_trigger = new QComboBox;
    m_holdKey = new QComboBox;
    m_mouseButton = new QComboBox;
    m_shortcut = new ShortcutRecorderButton(QStringLiteral("Open Radial Menu"));
    m_size = new KitSegmentedControl(sizeTitles());
    // Drops the pointers from an earlier sheet. Without this the new rows would be appended after
    // them and no longer match ringSwitches by index.
    m_ringRows.clear();

    // How it opens: the trigger, then the one row of that trigger.
    m_howItOpens = new V3OptionGroup(QStringLiteral("How it opens"), QStringLiteral(" "), sheet);
    // Each item carries its enum value as data. Both the handlers below and refreshOptions() go by
    // that value, not by the position in the list.
    for (RadialTrigger trigger : allRadialTriggers())
        m_trigger->addItem(radialTriggerTitle(trigger), int(trigger));
    m_trigger->setAccessibleName(QStringLiteral("Open with"));
    // The trigger's row is followed by all three detail rows; refreshOptions() hides the two that
    // do not belong to the chosen trigger.
    m_howItOpens->addContent(new V3OptionRow(QStringLiteral("Open with"), std::nullopt, m_trigger));
    m_howItOpens->addContent(new KitDivider);
    for (RadialHoldKey key : allRadialHoldKeys()) {
        // Fn never reaches the desktop, and Left Ctrl is only seen as a held modifier.
        if (RadialController::isHoldKeyAvailable(key))
            m_holdKey->addItem(radialHoldKeyTitle(key), int(key));
    }
    m_holdKey->setAccessibleName(QStringLiteral("Key"));
    m_holdKeyRow = new V3OptionRow(QStringLiteral("Key to hold"),
                                   QStringLiteral("Held alone; with other keys it works as usual"), m_holdKey);
    m_howItOpens->addContent(m_holdKeyRow);
    m_shortcutRow = new V3OptionRow(QStringLiteral("Shortcut"),
                                    QStringLiteral("Press to open; hold it and let go on a slice to choose"), m_shortcut);
    m_howItOpens->addContent(m_shortcutRow);
    // Both ends are included, and the stored button number is the item's data, so the first index,
    // 0, stands for lowestMouseButton.
    for (int button = RadialPreferences::lowestMouseButton; button <= RadialPreferences::highestMouseButton; ++button)
        m_mouseButton->addItem(mouseButtonName(button), button);
    m_mouseButton->setAccessibleName(QStringLiteral("Button"));
    m_mouseButtonRow = new V3OptionRow(QStringLiteral("Mouse button"),
                                       QStringLiteral("Click to open, or hold, move and let go"), m_mouseButton);
    m_howItOpens->addContent(m_mouseButtonRow);
    m_howItOpens->noteText()->setMaxLines(0);
    column->addWidget(m_howItOpens);

    auto* ring = new V3OptionGroup(QStringLiteral("Ring"), std::nullopt, sheet);
    m_size->setAccessibleName(QStringLiteral("Size"));
    m_size->setFixedWidth(220);
    ring->addContent(new V3OptionRow(QStringLiteral("Size"), std::nullopt, m_size));
    // Adds one row for each table entry, in table order; refreshOptions() relies on that.
    for (const RingSwitch& row : ringSwitches) {
        ring->addContent(new KitDivider);
        // The switch starts off and gets its real state from refreshOptions() below.
        auto* option = V3OptionRow::withSwitch(QString::fromUtf8(row.title),
                                               row.hint ? std::optional(QString::fromUtf8(row.hint)) : std::nullopt, false);
        // The handler keeps the member pointer by value, so each row writes its own field: the
        // first one sets showsLabels.
        connect(option, &V3OptionRow::toggled, this, [this, field = row.field](bool on) {
            m_controller.update([field, on](RadialPreferences& preferences) { preferences.*field = on; });
        });
        m_ringRows.append(option);
        ring->addContent(option);
    }
    column->addWidget(ring);
    column->addStretch(1);

    connect(m_size, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        const auto sizes = allRadialSizes();
        // The index may be -1 when nothing is selected, so it is tested for that before the cast
        // to an unsigned type.
        if (index < 0 || size_t(index) >= sizes.size())
            return;
        m_controller.update([size = sizes[size_t(index)]](RadialPreferences& preferences) { preferences.size = size; });
    });
    // QComboBox emits activated when the user picks an item, not when code sets the index. That
    // lets refreshOptions() set the three combo boxes without blocking their signals.
    connect(m_trigger, &QComboBox::activated, this, [this](int index) {
        const auto trigger = static_cast<RadialTrigger>(m_trigger->itemData(index).toInt());
        m_controller.update([trigger](RadialPreferences& preferences) { preferences.trigger = trigger; });
    });
    connect(m_holdKey, &QComboBox::activated, this, [this](int index) {
        const auto key = static_cast<RadialHoldKey>(m_holdKey->itemData(index).toInt());
        m_controller.update([key](RadialPreferences& preferences) { preferences.holdKey = key; });
    });
    connect(m_mouseButton, &QComboBox::activated, this, [this](int index) {
        const int button = m_mouseButton->itemData(index).toInt();
        m_controller.update([button](RadialPreferences& preferences) { preferences.mouseButton = button; });
    });
    // A shortcut goes through setShortcut() rather than update(), unlike the other options; an
    // empty optional is passed on as it is.
    connect(m_shortcut, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) { m_controller.setShortcut(shortcut); });
    // The same hook as for the editor's recorder, so recording in either place is reported to the
    // application.
    connect(m_shortcut, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
        if (m_hooks.setShortcutRecording)
            m_hooks.setShortcutRecording(recording);
    });
    // Has to come after every control is assigned, because refreshOptions() returns at once if one
    // of its pointers is null.
    refreshOptions();
    return sheet;
}

// This and the accessors down to sizePicker() dereference a guarded pointer without a test, so
// call them only while the Options sheet exists.
QComboBox& RadialPage::triggerPicker() const {
    return *m_trigger;
}

QComboBox& RadialPage::holdKeyPicker() const {
    return *m_holdKey;
}

QComboBox& RadialPage::mouseButtonPicker() const {
    return *m_mouseButton;
}

ShortcutRecorderButton& RadialPage::shortcutRecorder() const {
    return *m_shortcut;
}

V3OptionRow& RadialPage::holdKeyRow() const {
    return *m_holdKeyRow;
}

V3OptionRow& RadialPage::shortcutRow() const {
    return *m_shortcutRow;
}

V3OptionRow& RadialPage::mouseButtonRow() const {
    return *m_mouseButtonRow;
}

V3OptionGroup& RadialPage::howItOpens() const {
    return *m_howItOpens;
}

KitSegmentedControl& RadialPage::sizePicker() const {
    return *m_size;
}

// Copies the preferences into the sheet's controls. It is called on each refresh of the page, with
// or without a sheet, hence the early return.
void RadialPage::refreshOptions() {
    if (!m_trigger || !m_holdKey || !m_mouseButton || !m_shortcut || !m_holdKeyRow || !m_shortcutRow ||
        !m_mouseButtonRow || !m_howItOpens || !m_size)
        return;
    const RadialPreferences& preferences = m_controller.preferences();
    m_trigger->setCurrentIndex(m_trigger->findData(int(preferences.trigger)));
    // The list holds only the keys that are available. For a stored key that is not among them
    // findData() gives -1, which leaves the box with no selection and the preference unchanged.
    m_holdKey->setCurrentIndex(m_holdKey->findData(int(preferences.holdKey)));
    m_mouseButton->setCurrentIndex(m_mouseButton->findData(preferences.mouseButton));
    m_shortcut->setShortcut(preferences.shortcut);
    m_shortcut->setRegistrationState(m_controller.shortcutState());
    // The three conditions exclude one another, so one detail row at most is visible.
    m_holdKeyRow->setVisible(preferences.trigger == RadialTrigger::holdKey);
    m_shortcutRow->setVisible(preferences.trigger == RadialTrigger::shortcut);
    m_mouseButtonRow->setVisible(preferences.trigger == RadialTrigger::mouseButton);
    m_howItOpens->noteText()->setText(triggerNote());
    {
        // The size control is connected through currentIndexChanged, so a change made here could
        // go back to the controller as if the user had made it. The blocker prevents that and ends
        // with this scope.
        const QSignalBlocker quiet(m_size.data());
        const auto sizes = allRadialSizes();
        // The distance from the start is the segment's index: medium is the second size and gives
        // 1.
        m_size->setCurrentIndex(int(std::find(sizes.begin(), sizes.end(), preferences.size) - sizes.begin()));
    }
    // Row i shows the field of ringSwitches[i]. Each pointer is tested on its own, as the check at
    // the top does not cover this list.
    for (qsizetype i = 0; i < m_ringRows.size(); ++i)
        if (m_ringRows[i])
            m_ringRows[i]->setChecked(preferences.*(ringSwitches[i].field));
}

// Leaves out rows that have been deleted, so the list is empty once the sheet is gone.
QList<V3OptionRow*> RadialPage::ringRows() const {
    QList<V3OptionRow*> rows;
    for (const QPointer<V3OptionRow>& row : m_ringRows)
        if (row)
            rows.append(row.data());
    return rows;
}

// The refresh is needed because the note in the Options sheet depends on the dictationKey hook.
void RadialPage::setHooks(Hooks hooks) {
    m_hooks = std::move(hooks);
    refresh();
}

void RadialPage::tryRing() {
    // A copy, which is later moved into the preview, so the editor's slices stay as they are.
    std::vector<RadialItem> items = m_editor->currentItems();
    if (items.empty())
        items = m_editor->currentMenu().items;
    // A temporary ring with a fresh id and no application. It takes only the slices, so showing a
    // nested level does not alter or stand in for a stored ring.
    RadialMenu preview;
    preview.items = std::move(items);
    m_controller.show(false, preview);
}

// Puts the note together from the current state: one fixed sentence, then at most one addition, as
// the two conditions ask for different triggers.
QString RadialPage::triggerNote() const {
    const RadialPreferences& preferences = m_controller.preferences();
    QString note = QStringLiteral("Off by default; while on, TALVORN watches only for this trigger.");
    if (preferences.trigger == RadialTrigger::holdKey && m_hooks.dictationKey) {
        // The hook may report no key while dictation is off, so the optional is tested before it
        // is read. If the ring is held open with rightOption and the hook returns "rightOption",
        // the warning is added.
        if (const auto dictation = m_hooks.dictationKey(); dictation && *dictation == holdKeyCaseName(preferences.holdKey))
            note += QStringLiteral(" Dictation uses the same key. Pick another for one of them.");
    }
    if (preferences.trigger == RadialTrigger::mouseButton)
        note += QStringLiteral(" The app under the pointer still gets the click.");
    return note;
}

// Reads everything afresh from the controller and the editor and keeps no record of what changed,
// so it may be called at any time after construction and as often as needed.
void RadialPage::refresh() {
    const RadialPreferences& preferences = m_controller.preferences();
    m_enabled->setChecked(preferences.enabled);
    // The title doubles as a status line: with the ring on and the right Alt key chosen it reads
    // "Hold Right Alt anywhere".
    if (KitText* title = m_enabled->titleView())
        title->setText(preferences.enabled ? QStringLiteral("Hold ") + triggerName(preferences) + QStringLiteral(" anywhere")
                                           : QStringLiteral("Radial menu is off"));
    if (KitText* subtitle = m_enabled->subtitleView())
        subtitle->setText(preferences.enabled
                              ? QStringLiteral("Move towards a slice and let go. ") + ringSummary(preferences) + u'.'
                              : QStringLiteral("Turn it on to open your ring from any app. Nothing listens while it's off."));

    // Does nothing when the Options sheet is not there.
    refreshOptions();

    std::vector<RadialItem> items = m_editor->currentMenu().items;
    // RadialMenu::fromJson() sets no limit on the number of slices, so a ring that was read may
    // hold more than eight. The preview shows the first eight; only this copy is shortened.
    if (items.size() > size_t(RadialMenu::maximumItems))
        items.resize(size_t(RadialMenu::maximumItems));
    m_preview->setValues({std::move(items), std::nullopt, 64, false, true, 0, std::nullopt});
    // Made afresh only when the trigger's name changes.
    if (const QString trigger = triggerName(preferences); trigger != m_stepsTrigger || !m_steps) {
        m_stepsTrigger = trigger;
        // The old steps are deleted at once, which also takes them out of the holder's layout, so
        // the new ones do not end up below them. On the first run the pointer is null and delete
        // does nothing.
        delete m_steps;
        m_steps = V3Steps::make(howItWorks(trigger), radialTint(), m_stepsHolder);
        m_stepsHolder->layout()->addWidget(m_steps);
    }
    const RadialMenu menu = m_editor->currentMenu();
    // Names the ring that the "Use" buttons would fill, which is the one being edited; the
    // editor's currentMenuChanged signal keeps it right when another ring is chosen.
    m_readyMadeText->setText(QStringLiteral("Use puts a whole set into %1. It replaces the slices there. Change any "
                                            "slice afterwards.")
                                 .arg(menu.appName ? QStringLiteral("the ring for ") + *menu.appName
                                                   : QStringLiteral("the Everywhere ring")));
    // Runs on each refresh with whatever message the controller holds now, so the line follows
    // messageChanged without a handler of its own.
    KitAnnouncement::showMessage(*m_message, m_controller.message());
}

} // namespace talvorn
