/*
 * Builds the form for a profile and keeps it in step with the controller's draft. User input goes
 * through editDraft(), the controller emits changed(), and refresh() writes the draft back into
 * the widgets. The form holds no copy of the profile, so what it shows comes from the draft or,
 * without one, from a default profile. Signals are blocked while refresh() fills the widgets,
 * because some of them report programmatic changes too and would start the cycle again. The
 * controller is held by reference and must outlive the form.
 */
#include "TALVORN/automation/profiles/TalvornProfileEditor.h"

#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QCheckBox>
#include <QHash>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

KitText* caption(const AdaptiveColor& color) {
    auto* text = new KitText({}, KitFont::make(11, QFont::Normal), color);
    return text;
}

// The draft, or a fresh profile to show when there is none.
TalvornProfile shownProfile(const TalvornProfileController& controller) {
    return controller.draft().value_or(TalvornProfile{});
}

} // namespace

TalvornProfileEditor::TalvornProfileEditor(TalvornProfileController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("profile-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* basics = new QFormLayout;
    // The fields are created without a parent; the layouts hand them to the form, which then owns
    // and deletes them.
    m_name = new QLineEdit;
    m_name->setAccessibleName(QStringLiteral("Name"));
    basics->addRow(QStringLiteral("Name"), m_name);
    // textEdited reports typing only, not setText(), so filling the field from the draft is not
    // taken for an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_controller.editDraft([&](TalvornProfile& p) { p.name = text; });
    });
    // The field stores what is typed; only its arrows keep to 1…720, and the rules say the rest.
    m_minutes = new QSpinBox;
    // A spin box stops at 0 to 99 by default. The wide range lets a value such as 1000 reach the
    // draft, where validationMessage() can explain it, instead of the box refusing the digits.
    m_minutes->setRange(-99999, 99999);
    m_minutes->setGroupSeparatorShown(false);
    m_minutes->setFixedWidth(80);
    m_minutes->setAccessibleName(QStringLiteral("Profile duration in minutes"));
    m_minutes->setSpecialValueText({});
    connect(m_minutes, &QSpinBox::valueChanged, this, [this](int value) {
        m_controller.editDraft([&](TalvornProfile& p) { p.maximumMinutes = value; });
    });
    basics->addRow(QStringLiteral("Lasts up to (minutes)"), m_minutes);
    column->addLayout(basics);

    auto* soundHeader = new QHBoxLayout;
    auto* soundTitle = new KitText(QStringLiteral("Sound"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    soundTitle->setHeading(true);
    soundHeader->addWidget(soundTitle, 1);
    m_refresh = new QToolButton;
    m_refresh->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("arrow.clockwise"), 14,
                                                KitSystemColors::label().resolve({}), devicePixelRatioF())));
    m_refresh->setFixedSize(24, 24);
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Look for newly connected devices"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh devices"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_controller.refreshDevices(); });
    soundHeader->addWidget(m_refresh);
    column->addLayout(soundHeader);
    auto* sound = new QFormLayout;
    m_output = new QComboBox;
    m_output->setAccessibleName(QStringLiteral("Output device"));
    m_input = new QComboBox;
    m_input->setAccessibleName(QStringLiteral("Input device"));
    sound->addRow(QStringLiteral("Output device"), m_output);
    sound->addRow(QStringLiteral("Input device"), m_input);
    // activated fires for a choice the user makes, even of the current entry, and not when
    // fillPicker() sets the index.
    connect(m_output, &QComboBox::activated, this, [this] { choose(m_output, false); });
    connect(m_input, &QComboBox::activated, this, [this] { choose(m_input, true); });
    column->addLayout(sound);
    auto* soundFooter = caption(KitSystemColors::secondaryLabel());
    soundFooter->setText(QStringLiteral("A device that isn't connected when the profile starts stops it from starting."));
    column->addWidget(soundFooter);

    auto* awakeTitle =
        new KitText(QStringLiteral("Staying awake"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    awakeTitle->setHeading(true);
    column->addWidget(awakeTitle);
    m_keepAwake = new QCheckBox(QStringLiteral("Keep the computer awake"));
    m_keepDisplay = new QCheckBox(QStringLiteral("Keep the screen on too"));
    // toggled also fires for setChecked(), which is why refresh() blocks both check boxes.
    connect(m_keepAwake, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.editDraft([&](TalvornProfile& p) { p.keepAwake = on; });
    });
    connect(m_keepDisplay, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.editDraft([&](TalvornProfile& p) { p.keepDisplayAwake = on; });
    });
    column->addWidget(m_keepAwake);
    column->addWidget(m_keepDisplay);

    m_status = new QWidget;
    auto* status = new QVBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    m_progress = caption(KitSystemColors::label());
    m_progress->setText(QStringLiteral("Reading audio devices…"));
    m_message = caption(KitSystemColors::label());
    m_validation = caption(KitSystemColors::secondaryLabel());
    for (KitText* row : {m_progress, m_message, m_validation})
        status->addWidget(row);
    column->addWidget(m_status);
    // Room left over goes below the form, not between its sections.
    column->addStretch(1);

    connect(&m_controller, &TalvornProfileController::changed, this, &TalvornProfileEditor::refresh);
    // No signal has arrived yet, so the first fill is done by hand.
    refresh();
}

void TalvornProfileEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the form is shown: the devices are read once when none are known yet.
    QTimer::singleShot(0, this, [this] {
        if (m_controller.devices().isEmpty())
            m_controller.refreshDevices();
    });
}

QStringList TalvornProfileEditor::deviceTitles(const QList<AudioDeviceRecord>& devices) {
    QStringList titles;
    // The label function gets the whole list along with the device, so titles depend on what else
    // is listed. The result has one title per device, in the same order.
    for (const AudioDeviceRecord& device : devices)
        titles.append(audioDeviceLabel(device, devices));
    return titles;
}

// Rebuilds the list from nothing, with the device uid as each entry's data and an empty string for
// "Leave Unchanged". With a stored device A absent and B and C present, the entries are Leave
// Unchanged, A, B, C, and index 1 is selected.
void TalvornProfileEditor::fillPicker(QComboBox* picker, bool input, const TalvornProfile& shown) {
    const AudioDeviceRole role = input ? AudioDeviceRole::input : AudioDeviceRole::output;
    const std::optional<AudioPreferredDevice>& stored = shown.device(role);
    const QSignalBlocker quiet(picker);
    picker->clear();
    picker->addItem(QStringLiteral("Leave Unchanged"), QString());
    QList<AudioDeviceRecord> listed;
    for (const AudioDeviceRecord& device : m_controller.devices()) {
        if (device.canServe(role))
            listed.push_back(device);
    }
    // Without this entry a disconnected device would appear as "Leave Unchanged", although the
    // draft still names it. A device that is connected but cannot serve this role is treated the
    // same way.
    if (stored && std::ranges::none_of(listed, [&](const AudioDeviceRecord& d) { return d.uid == stored->uid; }))
        picker->addItem(QStringLiteral("Not currently listed: ") + stored->name, stored->uid);
    const QStringList titles = deviceTitles(listed);
    for (qsizetype i = 0; i < listed.size(); ++i)
        picker->addItem(titles[i], listed[i].uid);
    // findData() gives -1 when nothing matches, and the lower bound of 0 turns that into "Leave
    // Unchanged".
    picker->setCurrentIndex(std::max(0, picker->findData(stored ? stored->uid : QString())));
}

void TalvornProfileEditor::choose(QComboBox* picker, bool input) {
    // Read before editDraft(), whose changed() signal makes refresh() clear and refill this same
    // picker.
    const QString uid = picker->currentData().toString();
    const AudioDeviceRole role = input ? AudioDeviceRole::input : AudioDeviceRole::output;
    std::optional<AudioPreferredDevice> chosen;
    // An empty uid is the "Leave Unchanged" entry: chosen stays empty, and the stored device is
    // removed from the draft.
    if (!uid.isEmpty()) {
        const TalvornProfile shown = shownProfile(m_controller);
        // The unlisted entry keeps what is stored; a listed one is the first device with that uid.
        chosen = shown.device(role);
        // Stored under the label it was picked by, so the profile's card and its start tell it apart too.
        const QList<AudioDeviceRecord> devices = m_controller.devices();
        for (const AudioDeviceRecord& device : devices) {
            if (device.uid == uid && device.canServe(role)) {
                chosen = AudioPreferredDevice{device.uid, audioDeviceLabel(device, devices)};
                break;
            }
        }
    }
    // One assignment serves both pickers, and it replaces the uid and the name together.
    m_controller.editDraft([&](TalvornProfile& p) { (input ? p.input : p.output) = chosen; });
}

void TalvornProfileEditor::refresh() {
    const TalvornProfile shown = shownProfile(m_controller);
    // setText() moves the cursor to the end. During typing the draft already equals the text, so
    // skipping the call lets the user edit in the middle of a name.
    if (m_name->text() != shown.name) {
        const QSignalBlocker quiet(m_name);
        m_name->setText(shown.name);
    }
    {
        const QSignalBlocker quiet(m_minutes);
        // A value outside the box is shown at its limit, so 150000 appears as 99999. The draft
        // keeps its own number because the signal is blocked.
        m_minutes->setValue(int(std::clamp<qint64>(shown.maximumMinutes, m_minutes->minimum(), m_minutes->maximum())));
    }
    fillPicker(m_output, false, shown);
    fillPicker(m_input, true, shown);
    {
        // Both boxes are blocked before either is set: a toggled signal from the first would call
        // editDraft() and enter refresh() again halfway through.
        const QSignalBlocker quietAwake(m_keepAwake);
        const QSignalBlocker quietDisplay(m_keepDisplay);
        m_keepAwake->setChecked(shown.keepAwake);
        m_keepDisplay->setChecked(shown.keepDisplayAwake);
    }
    // Off with Keep Awake, but its value stays.
    m_keepDisplay->setEnabled(shown.keepAwake);
    const bool busy = m_controller.isBusy();
    // The controller refuses a second device read while busy, and the pickers are refilled when
    // the running one answers. The name and minutes stay open for editing.
    m_refresh->setEnabled(!busy);
    m_output->setEnabled(!busy);
    m_input->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_message->setText(m_controller.message().value_or(QString()));
    m_message->setVisible(m_controller.message().has_value());
    const std::optional<QString> invalid = shown.validationMessage();
    m_validation->setText(invalid.value_or(QString()));
    m_validation->setVisible(invalid.has_value());
    // With no row to show, the whole block is hidden, so it takes no space or spacing in the
    // column.
    m_status->setVisible(busy || m_controller.message() || invalid);
}

QStringList TalvornProfileEditor::statusTexts() const {
    QStringList texts;
    for (const KitText* row : {m_progress, m_message, m_validation}) {
        // isHidden() tells whether the row itself was hidden, not whether it is on screen, so the
        // texts can be read before the form is shown. It says nothing about the parent, hence the
        // separate check of m_status below.
        if (!row->isHidden())
            texts.push_back(row->text());
    }
    return m_status->isHidden() ? QStringList{} : texts;
}

} // namespace talvorn
