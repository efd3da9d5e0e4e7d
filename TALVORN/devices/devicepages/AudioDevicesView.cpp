/*
 * Shows the sound server's devices, default routes and preferred lists, and passes the user's
 * choices on to the audio controller. The constructor builds the fixed frame; the controller's
 * changed signal then runs redraw(), which repairs the selection, sets what is visible and refills
 * the messages, defaults, table, detail and preferred boxes from the controller's current state.
 * The view itself remembers the search text, the selected UID, the UIDs of the last read and
 * whether the module was on. Typing a search or picking a row redraws only the parts that depend
 * on it. Buttons call the controller and do not edit the lists themselves.
 */
#include "TALVORN/devices/devicepages/AudioDevicesView.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/devicepages/MicrophoneMuteView.h"
#include "TALVORN/devices/media/MediaControlsView.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Limit for each direction's list. The "Prefer for" buttons work at 31 entries and are disabled at
// 32, in line with the number the routing details give the user.
constexpr int maxPreferred = 32;

KitText* caption(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

// A warning line: the triangle and the text beside it.
QWidget* warning(const QString& text, int size) {
    auto* icon = new QLabel;
    icon->setPixmap(KitSymbols::pixmap(u"exclamationmark.triangle", size, QColor(0xC9, 0x34, 0x00), 2));
    auto* label = new KitText(text, KitFont::make(size, QFont::Normal), KitSystemColors::label());
    return kitRow({icon, label}, 1, 6);
}

// Text the user can select and copy: plain, never read as markup.
QLabel* selectable(const QString& text, int size, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(KitFont::make(size, weight));
    return label;
}

// The result is used both as a label and inside object names such as "preferForInput" and
// "automaticOutput", so a changed or translated title changes those names too.
QString roleTitle(AudioDeviceRole role) {
    return role == AudioDeviceRole::input ? QStringLiteral("Input") : QStringLiteral("Output");
}

// An absent count is kept apart from zero: no value gives "Unknown", while a device known to have
// no channels in this direction gives "0".
QString channelText(const std::optional<int>& channels) {
    return channels ? QString::number(*channels) : QStringLiteral("Unknown");
}

} // namespace

AudioDevicesView::AudioDevicesView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("audioDevicesView"));
    AudioDeviceController& audio = m_dependencies.audio;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_messages = new QVBoxLayout;
    m_messages->setSpacing(16);
    column->addLayout(m_messages);
    // Added to the outer column and not to m_on, so the microphone controls stay in view while the
    // Audio Devices module is off.
    if (MicrophoneMuteController* microphone = audio.microphone())
        column->addWidget(new MicrophoneMuteView(*microphone, m_dependencies.setShortcutRecording));
    // Media controls are optional. Without them m_media stays null, and redraw() checks for that
    // before it sets their visibility.
    if (m_dependencies.media) {
        m_media = new MediaControlsView(*m_dependencies.media);
        column->addWidget(m_media);
    }
    m_off = new V2Empty(QStringLiteral("speaker.wave.2"),
                        QStringLiteral("Audio Devices Is Off\nEnable Audio Devices to inspect devices and choose the "
                                       "default input or output. Connection rules run only while this module is on."));
    m_off->setObjectName(QStringLiteral("audioDevicesOff"));
    column->addWidget(m_off);

    // Holds everything that makes sense only while the module is on; redraw() shows either this
    // column or the m_off block.
    m_on = DevicePageLayout::column(16);
    auto* on = static_cast<QVBoxLayout*>(m_on->layout());
    // Toolbar.
    m_refresh = new KitBorderedButton(QStringLiteral("Refresh Devices"), KitBorderedButton::Size::small);
    m_refresh->setObjectName(QStringLiteral("refreshDevices"));
    m_refresh->setToolTip(QStringLiteral("Refresh Devices (Ctrl+Shift+R)"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_dependencies.audio.refreshNow(); });
    m_progress = new QProgressBar;
    // Minimum and maximum both zero make a QProgressBar a busy indicator, as the length of a read
    // is not known.
    m_progress->setRange(0, 0);
    m_progress->setFixedSize(60, 8);
    m_progress->setTextVisible(false);
    m_cancel = new KitBorderedButton(QStringLiteral("Cancel"), KitBorderedButton::Size::small);
    m_cancel->setObjectName(QStringLiteral("cancelDevices"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_dependencies.audio.cancel(); });
    m_monitoring = new QLabel;
    m_monitoring->setObjectName(QStringLiteral("monitoringStatus"));
    m_monitoring->setFont(KitFont::make(11, QFont::Normal));
    on->addWidget(kitRow({m_refresh, m_progress, m_cancel, m_monitoring}, 2, 8));
    on->addWidget(caption(QStringLiteral("These are the sound server's default devices. Apps can choose their own "
                                         "routes. Inspecting this list does not record or play audio.")));
    m_unavailable = new V2Empty(QStringLiteral("speaker.slash"),
                                QStringLiteral("Audio Devices Unavailable\nRefresh to read the current devices. "
                                               "Previously displayed routes are not assumed to be active."));
    m_unavailable->setObjectName(QStringLiteral("audioDevicesUnavailable"));
    on->addWidget(m_unavailable);

    // The device area: the defaults, then the list and the selected device.
    m_deviceArea = DevicePageLayout::column(10);
    auto* area = static_cast<QVBoxLayout*>(m_deviceArea->layout());
    m_defaults = new QVBoxLayout;
    m_defaults->setSpacing(8);
    area->addLayout(m_defaults);
    m_count = new KitText({}, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    m_count->setObjectName(QStringLiteral("deviceCount"));
    m_search = new KitSearchField(QStringLiteral("Search audio devices"), QStringLiteral("Search audio devices"));
    m_search->setObjectName(QStringLiteral("deviceSearch"));
    m_search->setMaximumWidth(260);
    // The query affects only which devices are listed and whether the selected one is among them,
    // so messages, default routes and preferred boxes are left alone.
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) {
        m_query = text;
        redrawTable();
        redrawDetail();
    });
    area->addWidget(kitRow({m_count, m_search}, 0, 8));
    m_table = new QTableWidget(0, 5);
    m_table->setObjectName(QStringLiteral("deviceTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Device"), QStringLiteral("Connection"), QStringLiteral("Input"), QStringLiteral("Output"),
         QStringLiteral("Status")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setFixedHeight(245);
    // The name column takes whatever width is left after the other four, which start at 100, 70,
    // 70 and 100 pixels, 340 in all.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(70);
    m_table->setColumnWidth(1, 100);
    m_table->setColumnWidth(2, 70);
    m_table->setColumnWidth(3, 70);
    m_table->setColumnWidth(4, 100);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        // redrawTable() clears and restores the selection itself. Those changes are not the user's
        // and must not come back through this handler.
        if (m_filling)
            return;
        const QList<QTableWidgetItem*> items = m_table->selectedItems();
        // An emptied selection does not clear m_selection, so the device last chosen is still
        // remembered.
        if (items.isEmpty())
            return;
        // Whole rows are selected, so any selected item gives the row. The UID is stored in column
        // 0 alone, where redrawTable() puts it; the row number would mean another device after a
        // search or a new read.
        m_selection = m_table->item(items.first()->row(), 0)->data(Qt::UserRole).toString();
        redrawDetail();
    });
    area->addWidget(m_table);
    m_showing = caption({});
    m_showing->setObjectName(QStringLiteral("showingCaption"));
    area->addWidget(m_showing);
    m_detail = DevicePageLayout::column(8);
    m_detail->setObjectName(QStringLiteral("deviceDetail"));
    m_detailLayout = static_cast<QVBoxLayout*>(m_detail->layout());
    area->addWidget(m_detail);
    on->addWidget(m_deviceArea);

    // The preferred lists.
    on->addWidget(new KitText(QStringLiteral("Preferred Devices"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    on->addWidget(caption(QStringLiteral(
        "The first available device has priority. Saving or reordering this list does not change a route.")));
    m_preferred = new QVBoxLayout;
    m_preferred->setSpacing(16);
    on->addLayout(m_preferred);

    // The explanations, folded away until asked for.
    m_routingToggle = new QToolButton;
    m_routingToggle->setObjectName(QStringLiteral("audioRoutingDetails"));
    m_routingToggle->setText(QStringLiteral("Audio Routing Details"));
    m_routingToggle->setCheckable(true);
    m_routingToggle->setArrowType(Qt::RightArrow);
    m_routingToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_routingToggle->setAutoRaise(true);
    QWidget* paragraphs = DevicePageLayout::column(6);
    paragraphs->setObjectName(QStringLiteral("audioRoutingParagraphs"));
    for (const QString& text :
         {QStringLiteral("Make Default changes a default route of the sound server and verifies its current identity. "
                         "An accepted request that cannot be confirmed is reported explicitly. Apps using a fixed "
                         "device may keep that route."),
          QStringLiteral("Connection rules apply only when a newly connected device is the highest available preference "
                         "for that direction. Starting TALVORN, enabling this module, saving a preference, and manual "
                         "refresh do not apply preferences automatically. Use the explicit button to apply one now."),
          QStringLiteral("After disconnection, the sound server chooses its fallback. TALVORN does not repeatedly "
                         "override manual route changes. Cancel stops remaining requests; a change already accepted by "
                         "the sound server stays in effect. Turning the module off stops observation and connection "
                         "rules; current routes stay as selected."),
          QStringLiteral("Device metadata is a dated snapshot. Refresh after changing a device's settings. Preferences "
                         "use local device identities and may not match the same model on another computer. Up to 128 "
                         "devices and 32 preferences per direction are supported. Per-app routing, volume, and "
                         "recording are not provided here; Media sends the same keys as the keyboard's media keys.")})
        paragraphs->layout()->addWidget(caption(text));
    paragraphs->setContentsMargins(0, 8, 0, 0);
    paragraphs->hide();
    // The arrow and the paragraphs change together from the button's checked state. Both start
    // closed: the arrow points right and the paragraphs are hidden above.
    connect(m_routingToggle, &QToolButton::toggled, this, [this, paragraphs](bool open) {
        m_routingToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        paragraphs->setVisible(open);
    });
    on->addWidget(m_routingToggle, 0, Qt::AlignLeft);
    on->addWidget(paragraphs);
    column->addWidget(m_on);
    column->addStretch(1);

    auto* refresh = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this);
    // The shortcut works only while the focus is in this view or one of its children, so other
    // pages can use the same keys.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, m_refresh, [this] {
        // Going through the button keeps the shortcut under the same conditions as a click. The
        // visibility test matters because click() on a hidden but enabled button would still act.
        if (m_refresh->isEnabled() && m_refresh->isVisible())
            m_refresh->click();
    });
    auto* cancel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, m_cancel, [this] {
        // The button is visible only while the controller is busy and enabled only until
        // cancelling begins, so the keys do nothing at other times.
        if (m_cancel->isEnabled() && m_cancel->isVisible())
            m_cancel->click();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, m_search, [this] {
        // The field is hidden while the module is off or no device list has been read, and the
        // focus should not go to something unseen.
        if (m_search->isVisible())
            m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });

    // Set before the first redraw(), so that opening the view with the module off is not taken for
    // the module being switched off.
    m_wasEnabled = audio.isEnabled();
    // The first read shown starts with no selection: only later reads repair it.
    if (audio.snapshot()) {
        QStringList uids;
        for (const AudioDeviceRecord& device : audio.snapshot()->devices)
            uids.push_back(device.uid);
        // With these UIDs stored, the first redraw() finds the list unchanged and leaves the
        // selection empty. If there is no snapshot yet, nothing is stored, and the first read that
        // arrives counts as a change and selects its first device.
        m_uids = uids;
    }
    // Connected to the full redraw: the signal says only that something changed, not what, so each
    // part is drawn again from the controller.
    connect(&audio, &AudioDeviceController::changed, this, &AudioDevicesView::redraw);
    redraw();
}

QList<AudioDeviceRecord> AudioDevicesView::filtered(const std::optional<AudioDeviceSnapshot>& snapshot,
                                                    const QString& query) {
    // No snapshot and an empty snapshot both give an empty list, so callers that need to tell them
    // apart look at the snapshot itself.
    if (!snapshot)
        return {};
    if (query.isEmpty())
        return snapshot->devices;
    QList<AudioDeviceRecord> matches;
    for (const AudioDeviceRecord& device : snapshot->devices) {
        // A match in one field is enough, ignoring case. The break keeps a device from being added
        // twice when, for example, both its name and its manufacturer contain the query. Matches
        // stay in the snapshot's order.
        for (const QString* field : {&device.name, &device.manufacturer, &device.transport, &device.uid}) {
            if (field->contains(query, Qt::CaseInsensitive)) {
                matches.push_back(device);
                break;
            }
        }
    }
    return matches;
}

QString AudioDevicesView::detailCaption(const AudioDeviceRecord& device) {
    QString rate = QStringLiteral(" · Sample rate unavailable");
    if (device.sampleRate) {
        // The default number options bring in the locale's group separators. In an English locale
        // 48000 is shown as "48,000 Hz".
        QLocale locale;
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        const double value = *device.sampleRate;
        // Whole rates are written without decimals and others with one: 44100 gives no fraction,
        // 44100.5 keeps its ".5". The fuzzy comparison lets a value that misses a whole number
        // only by rounding count as whole.
        const bool whole = qFuzzyCompare(value, std::round(value));
        rate = QStringLiteral(" · ") + locale.toString(value, 'f', whole ? 0 : 1) + QStringLiteral(" Hz");
    }
    return device.manufacturer + QStringLiteral(" · ") + device.transport + rate;
}

std::optional<AudioDeviceRecord> AudioDevicesView::selectedDevice() const {
    if (!m_selection)
        return std::nullopt;
    // Looks among the devices the search lets through, not the whole snapshot. A selected device
    // that the query hides therefore has no detail, yet m_selection still holds its UID, and the
    // detail returns when the search is cleared.
    for (const AudioDeviceRecord& device : filtered(m_dependencies.audio.snapshot(), m_query)) {
        if (device.uid == *m_selection)
            return device;
    }
    return std::nullopt;
}

// Keeps m_selection pointing at a device of the latest read. It works from the list of UIDs, so a
// read that changes only names, rates or availability does not disturb the selection.
void AudioDevicesView::repairSelection() {
    const std::optional<AudioDeviceSnapshot>& snapshot = m_dependencies.audio.snapshot();
    std::optional<QStringList> uids;
    if (snapshot) {
        uids = QStringList();
        for (const AudioDeviceRecord& device : snapshot->devices)
            uids->push_back(device.uid);
    }
    // An unchanged list also leaves an empty selection empty; without this return each changed
    // signal would select the first device by itself.
    if (uids == m_uids)
        return;
    m_uids = uids;
    // A selection that is still present is kept wherever it now stands. With b selected among a,
    // b, c, a read of c, b keeps b, while a read of a, c moves to a. With no devices, or no
    // snapshot at all, nothing is selected.
    if (!m_selection || !uids || !uids->contains(*m_selection))
        m_selection = uids && !uids->isEmpty() ? std::optional(uids->first()) : std::nullopt;
}

void AudioDevicesView::redraw() {
    AudioDeviceController& audio = m_dependencies.audio;
    // True only on the step from on to off. The search and the selection are dropped then, so
    // switching the module on again starts with the full list.
    if (m_wasEnabled && !audio.isEnabled()) {
        m_selection.reset();
        m_query.clear();
        m_search->setText({});
    }
    m_wasEnabled = audio.isEnabled();
    // Has to run before the table and the detail are drawn, as both read m_selection.
    repairSelection();
    redrawMessages();
    const bool enabled = audio.isEnabled();
    if (m_media)
        m_media->setVisible(enabled);
    m_off->setVisible(!enabled);
    m_on->setVisible(enabled);
    // A new read can start only when none is under way and the controller is not shutting down.
    m_refresh->setEnabled(enabled && !audio.isBusy() && !audio.isTerminating());
    m_progress->setVisible(audio.isBusy());
    m_cancel->setVisible(audio.isBusy());
    m_cancel->setText(audio.isCancelling() ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel"));
    // Once cancelling has begun the button stays visible with its new text but takes no second
    // click.
    m_cancel->setEnabled(!audio.isCancelling());
    m_monitoring->setText(audio.isMonitoring() ? QStringLiteral("Device changes observed")
                                               : QStringLiteral("Refresh manually"));
    const bool hasSnapshot = audio.snapshot().has_value();
    // During a first read there is no snapshot yet, but the controller is busy, so neither this
    // block nor the device area is shown, only the progress bar. The block appears if the read
    // ends without a snapshot.
    m_unavailable->setVisible(!hasSnapshot && !audio.isBusy());
    m_deviceArea->setVisible(hasSnapshot);
    redrawDefaults();
    redrawTable();
    redrawDetail();
    redrawPreferred();
}

void AudioDevicesView::redrawMessages() {
    // Cleared and rebuilt each time, so a message the controller has withdrawn disappears without
    // being tracked here.
    emptyLayout(m_messages);
    const AudioDeviceController& audio = m_dependencies.audio;
    if (audio.preferencesIssue())
        m_messages->addWidget(warning(*audio.preferencesIssue(), 13));
    if (audio.monitoringIssue())
        m_messages->addWidget(warning(*audio.monitoringIssue(), 13));
    // Walks pointers to the controller's own optional texts, so nothing is copied and an absent
    // one is skipped. The texts are made selectable so that the user can copy them.
    for (const std::optional<QString>* line : {&audio.message(), &audio.actionMessage()}) {
        if (!*line)
            continue;
        QLabel* text = selectable(**line, 13);
        text->setObjectName(QStringLiteral("audioDevicesMessage"));
        m_messages->addWidget(text);
    }
}

void AudioDevicesView::redrawDefaults() {
    emptyLayout(m_defaults);
    const std::optional<AudioDeviceSnapshot>& snapshot = m_dependencies.audio.snapshot();
    // Returning after the layout was emptied means that routes of an earlier read do not linger
    // once the snapshot is gone.
    if (!snapshot)
        return;
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("defaultRoutes"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(8);
    // A route may be absent. The optional is handed to routeName() as it is, so each of the three
    // rows is drawn whether or not the snapshot names a device for it.
    const std::pair<QString, std::optional<AudioRouteIdentity>> rows[] = {
        {QStringLiteral("Default Output"), snapshot->defaultOutput},
        {QStringLiteral("Default Input"), snapshot->defaultInput},
        {QStringLiteral("System Sounds"), snapshot->systemOutput}};
    int row = 0;
    for (const auto& [label, route] : rows) {
        layout->addWidget(new KitText(label, KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel()), row, 0);
        QLabel* value = selectable(snapshot->routeName(route), 13);
        layout->addWidget(value, row, 1);
        ++row;
    }
    layout->setColumnStretch(1, 1);
    m_defaults->addWidget(grid);
    m_defaults->addWidget(caption(QStringLiteral("Updated ") + QLocale().toString(snapshot->date.toLocalTime(), QLocale::ShortFormat)
                                  + QStringLiteral(". System sounds are shown separately; the output action changes the "
                                                   "default app output.")));
    // Problems met during this read go under the routes they belong to, apart from the
    // controller's own issues at the top of the page.
    for (const QString& issue : snapshot->issues)
        m_defaults->addWidget(warning(issue, 11));
}

void AudioDevicesView::redrawTable() {
    const std::optional<AudioDeviceSnapshot>& snapshot = m_dependencies.audio.snapshot();
    // Counts the whole snapshot, while the rows below follow the search. With 5 devices and 2
    // matches the heading says "5 devices" and the caption "Showing 2 of 5 devices".
    const qsizetype all = snapshot ? snapshot->devices.size() : 0;
    m_count->setText(QString::number(all) + (all == 1 ? QStringLiteral(" device") : QStringLiteral(" devices")));
    const QList<AudioDeviceRecord> shown = filtered(snapshot, m_query);
    // Raised for as long as the table is being filled. clearSelection() and selectRow() emit
    // itemSelectionChanged, and without the flag the handler would redraw the detail in the middle
    // of the fill.
    m_filling = true;
    m_table->clearSelection();
    m_table->setRowCount(int(shown.size()));
    for (int row = 0; row < shown.size(); ++row) {
        const AudioDeviceRecord& device = shown[row];
        const QString cells[] = {device.name, device.transport, channelText(device.inputChannels),
                                 channelText(device.outputChannels),
                                 device.alive ? QStringLiteral("Available") : QStringLiteral("Unavailable")};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == 0) {
                // The key the selection handler reads back. Names are no substitute, since two
                // devices of the same model can share one.
                item->setData(Qt::UserRole, device.uid);
                item->setToolTip(device.name);
            }
            if (column == 2 || column == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that was in this cell
            // before.
            m_table->setItem(row, column, item);
        }
        // Finds the selected device again by UID, so the highlight follows it to its new row. If
        // the search hides it, no row is highlighted and m_selection is left as it was.
        if (m_selection && device.uid == *m_selection)
            m_table->selectRow(row);
    }
    m_filling = false;
    m_showing->setText(QStringLiteral("Showing ") + QString::number(shown.size()) + QStringLiteral(" of ")
                       + QString::number(all) + QStringLiteral(" devices. Input and output columns show channel counts."));
}

void AudioDevicesView::redrawDetail() {
    emptyLayout(m_detailLayout);
    AudioDeviceController& audio = m_dependencies.audio;
    const std::optional<AudioDeviceRecord> device = selectedDevice();
    if (!device) {
        const std::optional<AudioDeviceSnapshot>& snapshot = audio.snapshot();
        // Speaks up only when the list is empty, and tells a computer without devices from a
        // search without matches. When there are devices but none is selected, the panel gets no
        // text.
        if (snapshot && filtered(snapshot, m_query).isEmpty()) {
            auto* none = new KitText(snapshot->devices.isEmpty() ? QStringLiteral("No audio devices are currently available.")
                                                                 : QStringLiteral("No devices match this search."),
                                     KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel());
            none->setObjectName(QStringLiteral("noDevices"));
            m_detailLayout->addWidget(none);
        }
        // Hides the panel when nothing was added above, so that it leaves no gap on the page.
        m_detail->setVisible(m_detailLayout->count() > 0);
        return;
    }
    m_detail->setVisible(true);
    QLabel* name = selectable(device->name, 13, QFont::DemiBold);
    name->setObjectName(QStringLiteral("detailName"));
    m_detailLayout->addWidget(name);
    m_detailLayout->addWidget(caption(detailCaption(*device)));
    QLabel* uid = selectable(QStringLiteral("UID: ") + device->uid, 11);
    m_detailLayout->addWidget(uid);
    const auto supported = [&](AudioDeviceRole role) {
        return device->canServe(role) ? QStringLiteral("supported") : QStringLiteral("unavailable");
    };
    m_detailLayout->addWidget(caption(QStringLiteral("Default output: ") + supported(AudioDeviceRole::output)
                                      + QStringLiteral(" · Default input: ") + supported(AudioDeviceRole::input)));
    // The button handlers below capture this record by value: they run long after this method has
    // returned, when the controller may hold a different snapshot.
    const AudioDeviceRecord record = *device;
    // Shared by both default buttons. It passes exactly one pair, the chosen role with this
    // device, so the preferred lists play no part in what is requested.
    const auto makeDefault = [this, record](AudioDeviceRole role) {
        AudioDeviceController& audio = m_dependencies.audio;
        // Asked again at the click: the read may have moved on since the button was drawn.
        if (audio.canMakeDefault(record, role))
            audio.applyPreferencesForConnected({{role, record}}, false);
    };
    auto* output = new KitBorderedButton(QStringLiteral("Make Default Output"), KitBorderedButton::Size::small);
    output->setObjectName(QStringLiteral("makeDefaultOutput"));
    output->setEnabled(audio.canMakeDefault(record, AudioDeviceRole::output));
    connect(output, &QAbstractButton::clicked, this, [makeDefault] { makeDefault(AudioDeviceRole::output); });
    auto* input = new KitBorderedButton(QStringLiteral("Make Default Input"), KitBorderedButton::Size::small);
    input->setObjectName(QStringLiteral("makeDefaultInput"));
    input->setEnabled(audio.canMakeDefault(record, AudioDeviceRole::input));
    connect(input, &QAbstractButton::clicked, this, [makeDefault] { makeDefault(AudioDeviceRole::input); });
    // Without a pasteboard there is nowhere to copy to, so the button is not made; the handler can
    // then dereference the pointer without a check.
    if (m_dependencies.pasteboard) {
        auto* copy = new KitBorderedButton(QStringLiteral("Copy Device Details"), KitBorderedButton::Size::small);
        copy->setObjectName(QStringLiteral("copyDeviceDetails"));
        copy->setEnabled(!audio.isBusy());
        connect(copy, &QAbstractButton::clicked, this, [this, record] {
            m_dependencies.audio.copyDetails(record, *m_dependencies.pasteboard);
        });
        m_detailLayout->addWidget(kitRow({output, input, copy}, 1, 8));
    } else {
        m_detailLayout->addWidget(kitRow({output, input}, 1, 8));
    }
    QList<QWidget*> prefer;
    // Output comes first, and the row at the end relies on that order when it takes prefer[0] and
    // prefer[1].
    for (const AudioDeviceRole role : {AudioDeviceRole::output, AudioDeviceRole::input}) {
        auto* button = new KitBorderedButton(QStringLiteral("Prefer for ") + roleTitle(role), KitBorderedButton::Size::small);
        button->setObjectName(QStringLiteral("preferFor") + roleTitle(role));
        const QList<AudioPreferredDevice>& list = audio.preferences().list(role);
        const bool listed = std::any_of(list.begin(), list.end(), [&](const AudioPreferredDevice& entry) {
            return entry.uid == record.uid;
        });
        // Adding needs an idle controller, a device that can serve this direction, no entry with
        // the same UID and room in the list. The entry is matched by UID, so a renamed device
        // still counts as listed.
        button->setEnabled(!audio.isBusy() && record.canServe(role) && !listed && list.size() < maxPreferred);
        connect(button, &QAbstractButton::clicked, this, [this, record, role] { m_dependencies.audio.addPreferred(record, role); });
        prefer.push_back(button);
    }
    m_detailLayout->addWidget(kitRow({prefer[0], prefer[1]}, 1, 8));
}

// Builds the box of one direction anew from the controller's preferences: the numbered entries,
// the connection switch and the button that applies the list now. redrawPreferred() calls it once
// per direction and discards the old boxes, so no widget here has to be updated in place.
QWidget* AudioDevicesView::preferredBox(AudioDeviceRole role) {
    AudioDeviceController& audio = m_dependencies.audio;
    const QString title = roleTitle(role);
    const QString lower = title.toLower();
    auto* box = DevicePageLayout::column(8);
    box->setObjectName(QStringLiteral("preferred") + title);
    box->setContentsMargins(12, 12, 12, 12);
    box->setAutoFillBackground(true);
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    layout->addWidget(new KitText(title, KitFont::make(12, QFont::Bold), KitSystemColors::label()));
    const QList<AudioPreferredDevice>& list = audio.preferences().list(role);
    const std::optional<AudioDeviceSnapshot>& snapshot = audio.snapshot();
    if (list.isEmpty())
        layout->addWidget(caption(QStringLiteral("No preferred ") + lower + QStringLiteral(" devices.")));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A copy, because the three click handlers of this line keep the entry after the list has
        // been read.
        const AudioPreferredDevice entry = list[i];
        auto* name = new KitText(QString::number(i + 1) + QStringLiteral(". ") + entry.name, KitFont::make(13, QFont::Normal),
                                 KitSystemColors::label());
        name->setMaxLines(1);
        name->setToolTip(entry.name);
        const std::optional<AudioDeviceRecord> device = snapshot ? snapshot->device(entry.uid) : std::nullopt;
        // Availability is judged for this direction. A listed device that is present but cannot
        // serve the role reads "Unavailable", and so does each entry while there is no snapshot.
        KitText* status = caption(device && device->canServe(role) ? QStringLiteral("Available") : QStringLiteral("Unavailable"));
        // Icon buttons have no text, so the label serves as tooltip and as accessible name. It
        // includes the device's name to tell the buttons of different lines apart.
        const auto iconButton = [&](const char* symbol, const QString& label, bool enabled) {
            auto* button = new QToolButton;
            button->setAutoRaise(true);
            button->setIcon(QIcon(KitSymbols::pixmap(QString::fromLatin1(symbol), 12, QColor(0x55, 0x55, 0x5c), 2)));
            button->setToolTip(label);
            button->setAccessibleName(label);
            button->setEnabled(enabled && !audio.isBusy());
            return button;
        };
        // The ends of the list limit the moves. With three entries "up" is off for index 0, and
        // "down" is off for index 2, since 2 + 1 is not below 3.
        QToolButton* up = iconButton("arrow.up", QStringLiteral("Move ") + entry.name + QStringLiteral(" up in preferred ") + lower + QStringLiteral(" devices"), i > 0);
        QToolButton* down = iconButton("arrow.down", QStringLiteral("Move ") + entry.name + QStringLiteral(" down in preferred ") + lower + QStringLiteral(" devices"), i + 1 < list.size());
        auto* remove = new KitBorderedButton(QStringLiteral("Remove"), KitBorderedButton::Size::small);
        remove->setAccessibleName(QStringLiteral("Remove ") + entry.name + QStringLiteral(" from preferred ") + lower + QStringLiteral(" devices"));
        remove->setEnabled(!audio.isBusy());
        // The handlers name the entry by UID and not by its index, which could belong to another
        // device by the time of the click.
        connect(up, &QAbstractButton::clicked, this, [this, entry, role] { m_dependencies.audio.movePreferred(entry.uid, role, -1); });
        connect(down, &QAbstractButton::clicked, this, [this, entry, role] { m_dependencies.audio.movePreferred(entry.uid, role, 1); });
        connect(remove, &QAbstractButton::clicked, this, [this, entry, role] { m_dependencies.audio.removePreferred(entry.uid, role); });
        layout->addWidget(kitRow({name, status, up, down, remove}, 1, 8));
    }
    auto* automatic = new KitSwitch(KitSwitch::Size::small);
    const QString switchTitle = QStringLiteral("Use preferred ") + lower + QStringLiteral(" on connection");
    automatic->setObjectName(QStringLiteral("automatic") + title);
    automatic->setAccessibleName(switchTitle);
    const bool on = audio.preferences().automatic(role);
    // Set before toggled is connected, so drawing the stored value does not call the controller.
    automatic->setChecked(on);
    // While nothing watches for new devices the switch can be turned off but not on.
    automatic->setEnabled(!audio.isBusy() && (audio.isMonitoring() || on));
    connect(automatic, &QAbstractButton::toggled, this, [this, role](bool value) {
        // Passes on only a real change, so a toggle that already agrees with the stored preference
        // causes no write.
        if (value != m_dependencies.audio.preferences().automatic(role))
            m_dependencies.audio.setAutomaticSwitching(value, role);
    });
    auto* useNow = new KitBorderedButton(QStringLiteral("Use Preferred ") + title + QStringLiteral(" Now"), KitBorderedButton::Size::small);
    useNow->setObjectName(QStringLiteral("usePreferred") + title);
    const std::optional<AudioDeviceRecord> best =
        snapshot ? audio.preferences().preferredDevice(role, *snapshot) : std::nullopt;
    // Off when there is no snapshot, when the list yields no device from it, or when the
    // controller would refuse to make that device the default.
    useNow->setEnabled(best && audio.canMakeDefault(*best, role));
    // Sends only the role, not the device found above, so the controller picks the preferred
    // device at the time of the click.
    connect(useNow, &QAbstractButton::clicked, this, [this, role] { m_dependencies.audio.usePreferredDevice(role); });
    layout->addWidget(kitRow({automatic, new KitText(switchTitle, KitFont::make(12, QFont::Normal), KitSystemColors::label()), useNow}, 1, 8));
    return box;
}

void AudioDevicesView::redrawPreferred() {
    // Runs from redraw() alone: neither the search text nor the selected row changes these boxes.
    emptyLayout(m_preferred);
    m_preferred->addWidget(preferredBox(AudioDeviceRole::output));
    m_preferred->addWidget(preferredBox(AudioDeviceRole::input));
}

} // namespace talvorn
