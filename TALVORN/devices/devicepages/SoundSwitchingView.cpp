/*
 * Builds the sheet where a user orders preferred output and input devices and picks the current
 * defaults. The whole view is a projection of the controller: each changed signal runs redraw,
 * which empties the body and builds the header, the two order cards, the device list and the
 * messages again from the latest snapshot and preferences. Buttons and switches hand their
 * commands to the controller, whose next signal brings the result back to the screen. Only the
 * search text, its focus flag and the handles to the current device rows live in the view, and the
 * first two carry over between redraws. Typing in the search field takes a shorter path that hides
 * or shows the existing rows without a redraw.
 */
#include "TALVORN/devices/devicepages/SoundSwitchingView.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QKeySequence>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// Makes the secondary 11-point text used for status lines, hints and messages. The label has no
// parent yet, so the caller has to add it to a layout or card that takes it over.
KitText* small(const QString& text) {
    auto* label = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    return label;
}

// A route counts as this device only when both the object ID and the uid agree; a match on one of
// them is not enough. A route that is not set gives false, so no row is then marked as the
// default.
bool isDefault(const std::optional<AudioRouteIdentity>& route, const AudioDeviceRecord& device) {
    return route && route->objectID == device.objectID && route->uid == device.uid;
}

} // namespace

// The controller is kept by reference and has to outlive the view. The pasteboard may be null,
// which only removes the copy item from the row menus.
SoundSwitchingView::SoundSwitchingView(AudioDeviceController& controller, platform::Pasteboard* pasteboard, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_pasteboard(pasteboard) {
    setObjectName(QStringLiteral("soundSwitching"));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(16);
    connect(&m_controller, &AudioDeviceController::changed, this, &SoundSwitchingView::redraw);
    // The window-wide context lets the Find key work wherever the focus is in this window. The
    // field is looked up by name at each press instead of being captured, because every redraw
    // replaces it; when the module is off or nothing has been read there is no field and the key
    // does nothing.
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    findShortcut->setContext(Qt::WindowShortcut);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        if (auto* search = findChild<KitSearchField*>(QStringLiteral("switchingSearch")))
            search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
    // Draws the first state right away; otherwise the view would stay blank until the controller's
    // next changed signal.
    redraw();
}

void SoundSwitchingView::redraw() {
    // Everything below is built new, so the body has to be emptied first or each signal would
    // stack another copy of the page under the old one.
    emptyLayout(m_body);
    auto* header = new V3Card(16);
    auto* title = new KitText(QStringLiteral("Switch to your favourite device when it connects"),
                              KitFont::make(15, QFont::DemiBold), KitSystemColors::label());
    // Beside the tile a wrapping title would be measured at its narrowest and stand many lines tall.
    title->setMaxLines(1);
    KitText* explanation = small(QStringLiteral(
        "Put your devices in order. When one of them connects (headphones, a Bluetooth headset, a display with "
        "speakers), TALVORN switches to the highest one that's available. Choosing a device yourself always wins."));
    header->addContent(kitRow({new SymbolTile(QStringLiteral("arrow.triangle.swap"), 16, DevicePageColors::accentMark,
                                              QSizeF(24, 24)),
                               title},
                              1, 8));
    explanation->setMaxLines(3);
    header->addContent(explanation);
    m_body->addWidget(header);
    // The order cards and the device list exist only while the module is on. The messages are
    // built in both cases, so an issue can still be read when sound devices are off.
    if (m_controller.isEnabled()) {
        auto* lists = new QWidget;
        auto* grid = new EqualGrid(300, 12, 2, lists);
        grid->addWidget(buildPriorityList(false));
        grid->addWidget(buildPriorityList(true));
        m_body->addWidget(lists);
        m_body->addWidget(buildDevices());
    } else {
        // Turning the module off forgets the search, as if the page were opened afresh.
        m_query.clear();
        m_searchFocused = false;
        auto* off = new V2Empty(QStringLiteral("speaker.wave.2"),
                                QStringLiteral("Sound devices are off. Turn Sound on to switch devices automatically."));
        off->setObjectName(QStringLiteral("switchingOff"));
        m_body->addWidget(off);
    }
    m_body->addWidget(buildMessages());
    m_body->addStretch();
}

// Gives a column of zero to three lines: the preferences issue, the monitoring issue and one
// action line, in that order. Values that are not set add no line.
QWidget* SoundSwitchingView::buildMessages() {
    QWidget* messages = DevicePageLayout::column(2);
    messages->setObjectName(QStringLiteral("switchingMessages"));
    // The action message takes precedence, and the general message shows only when there is none,
    // so the two never appear together.
    const std::optional<QString> action = m_controller.actionMessage() ? m_controller.actionMessage() : m_controller.message();
    for (const std::optional<QString>& text : {m_controller.preferencesIssue(), m_controller.monitoringIssue(), action}) {
        if (text)
            messages->layout()->addWidget(small(*text));
    }
    return messages;
}

// Builds one order card for a role; redraw calls it once for output and once for input. The object
// names start with a prefix for the role, which keeps the parts of the two cards apart. The card
// is drawn from one read of preferences and snapshot, and its controls only send commands: the
// order shown changes when the controller publishes and the card is built again.
QWidget* SoundSwitchingView::buildPriorityList(bool input) {
    const AudioDeviceRole role = input ? AudioDeviceRole::input : AudioDeviceRole::output;
    const AudioDevicePreferences& preferences = m_controller.preferences();
    const QList<AudioPreferredDevice>& order = preferences.list(role);
    const bool automatic = preferences.automatic(role);
    const bool busy = m_controller.isBusy();
    const std::optional<AudioDeviceSnapshot>& snapshot = m_controller.snapshot();
    // Without a snapshot nothing can be known as connected, so best stays empty and the button at
    // the foot of the card is disabled.
    const std::optional<AudioDeviceRecord> best =
        snapshot ? preferences.preferredDevice(role, *snapshot) : std::optional<AudioDeviceRecord>();
    const QString prefix = input ? QStringLiteral("inputOrder") : QStringLiteral("outputOrder");

    auto* card = new V3Card(16);
    card->setObjectName(prefix);
    auto* label = new KitText(input ? QStringLiteral("Microphone") : QStringLiteral("Sound output"),
                              KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    auto* automaticSwitch = new KitSwitch(KitSwitch::Size::small);
    automaticSwitch->setObjectName(prefix + QStringLiteral("Automatic"));
    automaticSwitch->setAccessibleName(QStringLiteral("Switch automatically"));
    automaticSwitch->setToolTip(QStringLiteral("Switch to the highest available device when one connects"));
    // The state is set before toggled is connected. The other way round, drawing a switch that is
    // on would itself send a setAutomaticSwitching command with each redraw.
    automaticSwitch->setChecked(automatic);
    // Without the watch that tells a connection the switch can be turned off, not on.
    automaticSwitch->setEnabled(!busy && (automatic || m_controller.isMonitoring()));
    connect(automaticSwitch, &QAbstractButton::toggled, this, [this, role](bool on) {
        // The zero timer lets the toggled signal finish before the controller acts. A change can
        // lead to a redraw, which clears the layout holding the very switch that is still
        // emitting. With this as the context, the call is dropped if the view is gone by then. The
        // other buttons of the cards do the same.
        QTimer::singleShot(0, this, [this, role, on] { m_controller.setAutomaticSwitching(on, role); });
    });
    card->addContent(kitRow({new SymbolTile(input ? QStringLiteral("mic.fill") : QStringLiteral("hifispeaker.2.fill"), 13,
                                            DevicePageColors::accentMark, QSizeF(20, 20)),
                             label, automaticSwitch},
                            1, 8));
    KitText* status = small(automatic ? QStringLiteral("On. Follows this order when a device connects.")
                                      : QStringLiteral("Off. The order is kept, nothing switches by itself."));
    status->setObjectName(prefix + QStringLiteral("Status"));
    card->addContent(status);
    if (order.isEmpty())
        card->addContent(small(QStringLiteral("No devices in the order yet. Add the ones you use, most wanted first.")));

    for (qsizetype position = 0; position < order.size(); ++position) {
        const AudioPreferredDevice& entry = order[position];
        // The order remembers devices by uid, so an entry stays listed while its device is away.
        // It counts as connected only if the snapshot has that uid and the device can serve this
        // role: a headset present without a usable microphone reads "Not connected" in the
        // microphone card.
        const std::optional<AudioDeviceRecord> present = snapshot ? snapshot->device(entry.uid) : std::nullopt;
        const bool connected = present && present->canServe(role);
        // Positions count from 0 but the badge from 1, so the most wanted device shows 1.
        auto* badge = new KitText(QString::number(position + 1), KitFont::make(11, QFont::Bold),
                                  connected ? DevicePageColors::accentMark : KitSystemColors::secondaryLabel());
        badge->setObjectName(prefix + QStringLiteral("Badge"));
        badge->setToolTip(connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
        QWidget* names = DevicePageLayout::column(0);
        names->layout()->addWidget(new KitText(audioDisplayText(entry.name, entry.uid), KitFont::make(13, QFont::Normal),
                                               KitSystemColors::label()));
        names->layout()->addWidget(small(connected ? QStringLiteral("Connected") : QStringLiteral("Not connected")));
        const QString name = audioDisplayText(entry.name, entry.uid);
        auto* up = new V3IconButton(QStringLiteral("chevron.up"), QStringLiteral("Move up"), KitSystemColors::label());
        up->setAccessibleName(QStringLiteral("Move %1 up").arg(name));
        // The ends of the list cannot move further. With three entries, up is off at position 0
        // and down is off at position 2, since 2 + 1 is not below 3; a single entry has both off.
        up->setEnabled(position > 0);
        auto* down = new V3IconButton(QStringLiteral("chevron.down"), QStringLiteral("Move down"), KitSystemColors::label());
        down->setAccessibleName(QStringLiteral("Move %1 down").arg(name));
        down->setEnabled(position + 1 < order.size());
        auto* remove = new V3IconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove from the order"),
                                        KitSystemColors::tertiaryLabel());
        remove->setAccessibleName(QStringLiteral("Remove %1").arg(name));
        // The uid is copied because entry refers into the controller's preferences, which may have
        // changed by the time a click is handled. Naming the device by uid and not by position
        // also keeps a late click on the right entry.
        const QString uid = entry.uid;
        connect(up, &QAbstractButton::clicked, this, [this, uid, role] {
            QTimer::singleShot(0, this, [this, uid, role] { m_controller.movePreferred(uid, role, -1); });
        });
        connect(down, &QAbstractButton::clicked, this, [this, uid, role] {
            QTimer::singleShot(0, this, [this, uid, role] { m_controller.movePreferred(uid, role, 1); });
        });
        connect(remove, &QAbstractButton::clicked, this, [this, uid, role] {
            QTimer::singleShot(0, this, [this, uid, role] { m_controller.removePreferred(uid, role); });
        });
        QWidget* row = kitRow({badge, names, up, down, remove}, 1, 8);
        row->setObjectName(prefix + QStringLiteral("-") + uid);
        // While the controller is busy the whole row is disabled, which overrides the arrows
        // enabled above and blocks removal too.
        row->setEnabled(!busy);
        card->addContent(row);
    }

    auto* add = new KitBorderedButton(QStringLiteral("Add Device"), KitBorderedButton::Size::small);
    add->setObjectName(prefix + QStringLiteral("Add"));
    auto* menu = new QMenu(add);
    menu->setObjectName(prefix + QStringLiteral("AddMenu"));
    if (snapshot) {
        for (const AudioDeviceRecord& device : snapshot->devices) {
            // Devices already in this order, compared by uid, are left out of the menu together
            // with those that cannot serve the role, so this menu offers no duplicates. The same
            // device may still stand in both cards, as each checks only its own order.
            const bool listed = std::any_of(order.cbegin(), order.cend(),
                                            [&](const AudioPreferredDevice& e) { return e.uid == device.uid; });
            if (!device.canServe(role) || listed)
                continue;
            // The record is captured by value, since the snapshot it comes from can be replaced
            // while the menu is open.
            connect(menu->addAction(audioDeviceLabel(device, snapshot->devices)), &QAction::triggered, this, [this, device, role] {
                QTimer::singleShot(0, this, [this, device, role] { m_controller.addPreferred(device, role); });
            });
        }
    }
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("Every connected device is already in the order"))->setEnabled(false);
    // Opens at the button's lower left corner. The menu is a child of the button, so it goes away
    // with it on a redraw, and popup returns at once instead of running its own event loop.
    connect(add, &QAbstractButton::clicked, menu, [add, menu] { menu->popup(add->mapToGlobal(QPoint(0, add->height()))); });
    // The button closes when the order reaches maxDevices, so one more entry can be added only
    // while the size is strictly below it.
    add->setEnabled(order.size() < AudioDevicePreferences::maxDevices && !busy);

    auto* useBest = new KitBorderedButton(QStringLiteral("Use the Best Now"), KitBorderedButton::Size::small);
    useBest->setObjectName(prefix + QStringLiteral("UseBest"));
    // A best device alone is not enough: the controller must also allow making it the default now.
    // The tooltip below depends only on best, so it can name a device while the button is
    // disabled.
    useBest->setEnabled(best && m_controller.canMakeDefault(*best, role));
    useBest->setToolTip(best ? QStringLiteral("Switch to %1 now").arg(best->name)
                             : QStringLiteral("None of the devices in the order is connected"));
    connect(useBest, &QAbstractButton::clicked, this, [this, role] {
        // Only the role is passed, not the device named in the tooltip, so the choice is left to
        // the controller at the time the call runs.
        QTimer::singleShot(0, this, [this, role] { m_controller.usePreferredDevice(role); });
    });
    card->addContent(kitRow({add, useBest}, 0, 8));
    return card;
}

// Builds the "All devices" section: a trailing strip with progress, watch state and Refresh, and
// below it the search field, the rows and a caption. Without a snapshot it returns early with a
// placeholder, and the strip still offers Refresh so that a first read can be started.
QWidget* SoundSwitchingView::buildDevices() {
    const std::optional<AudioDeviceSnapshot>& snapshot = m_controller.snapshot();
    QWidget* trailing = kitRow({}, -1, 8);
    if (m_controller.isBusy()) {
        auto* progress = new QProgressBar;
        // A range of 0 to 0 turns the bar into a moving busy indicator with no percentage, as the
        // length of a read is not known.
        progress->setRange(0, 0);
        progress->setFixedWidth(40);
        progress->setTextVisible(false);
        trailing->layout()->addWidget(progress);
    }
    auto* watching = small(m_controller.isMonitoring() ? QStringLiteral("Watching for changes") : QStringLiteral("Not watching"));
    watching->setObjectName(QStringLiteral("switchingWatching"));
    trailing->layout()->addWidget(watching);
    auto* refresh = new KitBorderedButton(QStringLiteral("Refresh"), KitBorderedButton::Size::small);
    refresh->setObjectName(QStringLiteral("switchingRefresh"));
    refresh->setEnabled(m_controller.isEnabled() && !m_controller.isBusy());
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        QTimer::singleShot(0, this, [this] { m_controller.refreshNow(); });
    });
    trailing->layout()->addWidget(refresh);

    QWidget* content = DevicePageLayout::column(8);
    if (!snapshot) {
        content->layout()->addWidget(new V2Empty(QStringLiteral("speaker.slash"),
                                                 m_controller.isBusy() ? QStringLiteral("Reading devices…")
                                                                       : QStringLiteral("Refresh to read the current devices.")));
        return new V3Section(QStringLiteral("all"), QStringLiteral("All devices"), content, trailing);
    }
    // The field is made again with each redraw, so the query and its focus carry over from the last one.
    auto* search = new KitSearchField(QStringLiteral("Search Audio Devices"), QStringLiteral("Search audio devices"));
    search->setObjectName(QStringLiteral("switchingSearch"));
    search->setMaximumWidth(260);
    // The old query is put back before the signal is connected, so restoring it cannot start
    // filterDevices while this redraw's rows do not exist yet.
    search->setText(m_query);
    connect(search, &KitSearchField::textEdited, this, [this](const QString& text) {
        m_query = text;
        filterDevices();
    });
    content->layout()->addWidget(search);
    if (m_searchFocused)
        QTimer::singleShot(0, search->lineEdit(), [edit = search->lineEdit()] { edit->setFocus(); });
    // The filter reports focus changes of the inner line edit to eventFilter, which keeps the flag
    // that the next redraw uses to put the focus back.
    search->lineEdit()->installEventFilter(this);
    // The handles of the last redraw are dropped before new ones are added, so filtering and its
    // counts cover only the rows built here.
    m_deviceRows.clear();
    auto* list = new V3List;
    for (const AudioDeviceRecord& device : snapshot->devices) {
        // Being the default and being able to serve are separate facts. The first pair decides the
        // status words and the highlighted state, the second which buttons and menu items the row
        // gets. One device can be the default for both roles.
        const bool output = isDefault(snapshot->defaultOutput, device);
        const bool input = isDefault(snapshot->defaultInput, device);
        const bool servesOutput = device.canServe(AudioDeviceRole::output);
        const bool servesInput = device.canServe(AudioDeviceRole::input);
        // The subtitle joins only the parts that apply. A device that is default for both roles
        // reads "Playing sound · Microphone in use · " and then its transport; a dead one ends in
        // "Unavailable".
        QStringList parts;
        if (output)
            parts << QStringLiteral("Playing sound");
        if (input)
            parts << QStringLiteral("Microphone in use");
        parts << device.transport;
        if (!device.alive)
            parts << QStringLiteral("Unavailable");
        // The row gets its buttons from this function, given whether the pointer is over it. It
        // can run after buildDevices has returned, so the device and the flags are captured by
        // value.
        const V3Row::Trailing buttons = [this, device, output, input, servesOutput, servesInput](bool hovering) -> QWidget* {
            QWidget* row = kitRow({}, -1, 6);
            const auto add = [&](AudioDeviceRole role, bool isDefaultNow, const QString& current, const QString& use) {
                auto* button = new KitBorderedButton(isDefaultNow ? current : use, KitBorderedButton::Size::small);
                button->setObjectName(device.uid + (role == AudioDeviceRole::input ? QStringLiteral("-useInput")
                                                                                  : QStringLiteral("-useOutput")));
                // For the current default the button serves as a label: it shows "Output" or
                // "Microphone" and cannot be clicked. For other devices it carries the "Use"
                // wording and is enabled only if the controller allows the change.
                button->setEnabled(!isDefaultNow && m_controller.canMakeDefault(device, role));
                connect(button, &QAbstractButton::clicked, this, [this, device, role] {
                    QTimer::singleShot(0, this, [this, device, role] {
                        // Checked again at the click: the read may have moved on since the row was drawn.
                        if (m_controller.canMakeDefault(device, role))
                            m_controller.applyPreferencesForConnected({{role, device}}, false);
                    });
                });
                row->layout()->addWidget(button);
            };
            if (servesOutput)
                add(AudioDeviceRole::output, output, QStringLiteral("Output"), QStringLiteral("Use for Sound"));
            if (servesInput)
                add(AudioDeviceRole::input, input, QStringLiteral("Microphone"), QStringLiteral("Use as Mic"));
            auto* effect = new QGraphicsOpacityEffect(row);
            // Buttons fade to 0.55 on rows that are neither hovered nor a default, so the devices
            // in use stand out. Faded buttons still take clicks. The row widget takes ownership of
            // the effect.
            effect->setOpacity(hovering || output || input ? 1.0 : 0.55);
            row->setGraphicsEffect(effect);
            return row;
        };
        // The flag given to the symbol lookup is true for a device that cannot play sound, such as
        // one that only records.
        auto* row = new V3Row(audioDeviceLabel(device, snapshot->devices), parts.join(QStringLiteral(" · ")), audioDeviceSymbolName(device, !servesOutput),
                              DevicePageColors::accentFill, std::nullopt, buttons);
        row->setObjectName(QStringLiteral("device-") + device.uid);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, device, servesOutput, servesInput](const QPoint& at) {
            auto* menu = new QMenu(row);
            // A new menu is made for each right click and deletes itself on closing; otherwise
            // closed menus would pile up as children of the row until the next redraw.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The pasteboard is dereferenced only in the action added here, so a null one never
            // reaches copyDetails.
            if (m_pasteboard) {
                connect(menu->addAction(QStringLiteral("Copy Device Details")), &QAction::triggered, this,
                        [this, device] { m_controller.copyDetails(device, *m_pasteboard); });
            }
            if (servesOutput) {
                connect(menu->addAction(QStringLiteral("Add to Sound Output Order")), &QAction::triggered, this,
                        [this, device] { m_controller.addPreferred(device, AudioDeviceRole::output); });
            }
            if (servesInput) {
                connect(menu->addAction(QStringLiteral("Add to Microphone Order")), &QAction::triggered, this,
                        [this, device] { m_controller.addPreferred(device, AudioDeviceRole::input); });
            }
            menu->popup(row->mapToGlobal(at));
        });
        list->addRow(row);
        // Each row is kept with its own copy of the record, so filterDevices can match without
        // asking the controller for the snapshot again.
        m_deviceRows.push_back({row, device});
    }
    content->layout()->addWidget(list);
    m_deviceList = list;
    m_searchCaption = small({});
    m_searchCaption->setObjectName(QStringLiteral("switchingSearchCaption"));
    content->layout()->addWidget(m_searchCaption);
    // Applies the query carried over from the last redraw and writes the caption. It has to come
    // after the rows, the list and the caption are stored, because it works through those members.
    filterDevices();
    content->layout()->addWidget(small(
        QStringLiteral("Apps can pick their own device; these are the system's defaults. Right-click a device to copy its "
                       "details. System sounds play on %1.")
            .arg(snapshot->routeName(snapshot->systemOutput))));
    return new V3Section(QStringLiteral("all"), QStringLiteral("All devices"), content, trailing);
}

// An empty query matches every device. Otherwise the whole query must occur, in any letter case,
// inside one single field: "blue" finds a device whose transport is "Bluetooth", but words spread
// over name and manufacturer do not match together. Spaces are not trimmed.
bool SoundSwitchingView::matchesQuery(const AudioDeviceRecord& device, const QString& query) {
    if (query.isEmpty())
        return true;
    for (const QString* field : {&device.name, &device.manufacturer, &device.transport, &device.uid}) {
        if (field->contains(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Filtering hides rows in place: a redraw would take the typing focus away with every key.
void SoundSwitchingView::filterDevices() {
    // Counts matches for the caption and for hiding the list, by the result of the match and not
    // by what is visible on screen.
    qsizetype shown = 0;
    for (const auto& [row, device] : m_deviceRows) {
        const bool match = matchesQuery(device, m_query);
        if (row)
            row->setVisible(match);
        shown += match ? 1 : 0;
    }
    // With no match the list itself is hidden too, so no empty list is left above the caption.
    if (m_deviceList)
        m_deviceList->setVisible(shown > 0);
    if (!m_searchCaption)
        return;
    // The caption tells an empty system from an empty search. With 7 devices and 2 matches it
    // reads "Showing 2 of 7 devices."; with 7 and none it says nothing matches; with 0 it says no
    // devices are available.
    const qsizetype all = m_deviceRows.size();
    if (shown == 0)
        m_searchCaption->setText(all == 0 ? QStringLiteral("No audio devices are currently available.")
                                          : QStringLiteral("No devices match this search."));
    else
        m_searchCaption->setText(QStringLiteral("Showing %1 of %2 devices.").arg(shown).arg(all));
}

// Only observes the search field's focus and passes the event on to the base class, so the field
// still handles it as usual. Swallowing it here would keep the line edit from seeing its own focus
// changes.
bool SoundSwitchingView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        m_searchFocused = true;
    else if (event->type() == QEvent::FocusOut)
        m_searchFocused = false;
    return QWidget::eventFilter(watched, event);
}

} // namespace talvorn
