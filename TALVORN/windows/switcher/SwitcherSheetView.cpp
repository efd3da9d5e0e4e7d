/*
 * Builds the switcher's sheet: a header with the shortcut's key caps and a try button, a card with
 * the main options, and the full settings form below it. The controller holds the state and the
 * widgets only mirror it. A user's change goes through a handler to the controller or its host,
 * and refresh() then reads the stored values back into the widgets. The controller's and host's
 * signals lead to the same refresh(), so a change made elsewhere, such as in the settings form,
 * shows here too.
 */
#include "TALVORN/windows/switcher/SwitcherSheetView.h"

#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/SwitcherSettingsView.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QString previewsHint = QStringLiteral("Needs Screen Recording. Without it you see app icons and window names.");

} // namespace

// The position of a label is its meaning: the picker's index is used directly on
// allSwitcherPresentations(), so both lists need the same order and length. Choosing "App Icons"
// gives index 1 and stores allSwitcherPresentations()[1].
QStringList SwitcherSheetView::lookLabels() {
    return {QStringLiteral("Thumbnails"), QStringLiteral("App Icons"), QStringLiteral("Compact List")};
}

// Creates the widgets once and wires them; refresh() fills in the current values at the end, when
// everything it touches exists.
SwitcherSheetView::SwitcherSheetView(WindowSwitcherController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The outer layout keeps 24 between the card group and the settings form, while the inner one
    // keeps 12 between header and card.
    outer->setSpacing(24);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    outer->addLayout(layout);

    m_header = new QHBoxLayout;
    m_header->setSpacing(8);
    m_try = new V2Button(QStringLiteral("Try It"), QStringLiteral("play.fill"), V2Button::Role::normal,
                         KitSystemColors::accent(), this);
    connect(m_try, &V2Button::clicked, this, [this] { m_controller.present(0, false, false); });
    m_header->addWidget(m_try);
    m_header->addStretch();
    layout->addLayout(m_header);

    auto* card = new V3Card(16, this);
    auto* column = new QWidget(card);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // The host may be null. The module switch then starts off, and the handlers ask the controller
    // for the host again on each call instead of keeping this pointer.
    SwitcherHost* host = m_controller.host();
    m_moduleRow = V3OptionRow::withSwitch(QStringLiteral("Switch windows with a shortcut"),
                                          QStringLiteral("Shows every window with a preview; pick one and go."),
                                          host && host->isSwitcherModuleEnabled(), column);
    connect(m_moduleRow, &V3OptionRow::toggled, this, [this](bool on) {
        if (SwitcherHost* host = m_controller.host())
            host->setSwitcherModuleEnabled(on);
        // Reading back at once matters when the change did not take effect: with no host, a switch
        // turned on returns to off here.
        refresh();
    });
    rows->addWidget(m_moduleRow);
    rows->addWidget(new KitDivider(column));

    m_recorder = new ShortcutRecorderButton(QStringLiteral("Switch Windows"));
    connect(m_recorder, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) {
                m_controller.setShortcut(shortcut);
                refresh();
            });
    connect(m_recorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
        if (SwitcherHost* host = m_controller.host())
            host->setShortcutRecording(recording);
    });
    rows->addWidget(new V3OptionRow(QStringLiteral("Shortcut"), std::nullopt, m_recorder, column));
    rows->addWidget(new KitDivider(column));

    m_look = new KitSegmentedControl(lookLabels());
    m_look->setAccessibleName(QStringLiteral("Look"));
    connect(m_look, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        // Guards the array access below, since an index of -1 or one past the last label has no
        // presentation.
        if (index < 0 || index >= int(allSwitcherPresentations().size()))
            return;
        const SwitcherPresentation presentation = allSwitcherPresentations()[std::size_t(index)];
        m_controller.updateOptions([presentation](SwitcherOptions& options) { options.presentation = presentation; });
        refresh();
    });
    rows->addWidget(new V3OptionRow(QStringLiteral("Look"), std::nullopt, m_look, column));
    rows->addWidget(new KitDivider(column));

    m_previewsRow = V3OptionRow::withSwitch(QStringLiteral("Show window previews"), previewsHint,
                                            m_controller.preferences().showsPreviews, column);
    connect(m_previewsRow, &V3OptionRow::toggled, this, [this](bool on) {
        m_controller.setShowsPreviews(on);
        refresh();
    });
    rows->addWidget(m_previewsRow);

    m_notice = new QWidget(column);
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 6);
    notice->setSpacing(12);
    auto* lock = new QLabel(m_notice);
    lock->setPixmap(KitSymbols::pixmap(QStringLiteral("lock.shield"), 11, KitSystemColors::secondaryLabel().light,
                                       devicePixelRatioF()));
    notice->addWidget(lock);
    notice->addWidget(new KitText(QStringLiteral("Screen Recording isn't allowed for TALVORN yet."),
                                  KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), m_notice));
    notice->addStretch();
    auto* checkAgain = new QPushButton(QStringLiteral("Check Again"), m_notice);
    checkAgain->setFlat(true);
    // No refresh() is needed after the request, because a change of access arrives through
    // hasScreenAccessChanged, connected below.
    connect(checkAgain, &QPushButton::clicked, this, [this] { m_controller.requestScreenAccess(); });
    notice->addWidget(checkAgain);
    auto* allow = new QPushButton(QStringLiteral("Allow Screen Recording…"), m_notice);
    allow->setDefault(true);
    connect(allow, &QPushButton::clicked, this, [this] { m_controller.requestScreenAccess(); });
    notice->addWidget(allow);
    rows->addWidget(m_notice);
    card->addContent(column);
    layout->addWidget(card);
    m_settings = new SwitcherSettingsView(m_controller, {}, this);
    outer->addWidget(m_settings);

    // The signals can share one loop because their member pointers have the same type; a signal
    // with other parameters would need its own connect.
    for (auto signal : {&WindowSwitcherController::preferencesChanged, &WindowSwitcherController::isEnabledChanged,
                        &WindowSwitcherController::hasScreenAccessChanged,
                        &WindowSwitcherController::registrationStateChanged,
                        &WindowSwitcherController::messageChanged})
        connect(&m_controller, signal, this, &SwitcherSheetView::refresh);
    if (host)
        connect(host, &SwitcherHost::moduleStatesChanged, this, &SwitcherSheetView::refresh);
    refresh();
}

void SwitcherSheetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks on each show, so access changed while the sheet was hidden is noticed when it comes
    // back.
    m_controller.requestScreenAccess();
}

bool SwitcherSheetView::showsKeyCaps() const {
    return m_keyCaps != nullptr;
}

bool SwitcherSheetView::showsScreenNotice() const {
    // Tests the notice's own hidden flag, not isVisible(), which would be false whenever the sheet
    // itself is not on screen.
    return !m_notice->isHidden();
}

// Copies the controller's and host's state into the widgets. It may run twice for one change, once
// from a signal and once from the handler, with the same result. Only the key caps are recreated;
// the other controls are updated in place, so none is destroyed while its own signal is being
// handled.
void SwitcherSheetView::refresh() {
    const SwitcherPreferences& preferences = m_controller.preferences();
    // Deleting the widget also takes it out of the header and clears the guarded pointer, so
    // without a shortcut showsKeyCaps() reports false.
    delete m_keyCaps.data();
    if (preferences.shortcut) {
        m_keyCaps = new KeyCaps(*preferences.shortcut, false, this);
        // Index 0 puts the new key caps before the try button, which was added first.
        m_header->insertWidget(0, m_keyCaps);
    }
    m_try->setEnabled(m_controller.isEnabled());
    const SwitcherHost* host = m_controller.host();
    m_moduleRow->setChecked(host && host->isSwitcherModuleEnabled());
    m_recorder->setShortcut(preferences.shortcut);
    m_recorder->setRegistrationState(m_controller.registrationState());
    {
        // Keeps setCurrentIndex() from reaching the picker's handler, which would write the value
        // back to the controller and call refresh() again.
        const QSignalBlocker blocker(m_look);
        const auto presentations = allSwitcherPresentations();
        const auto at = std::find(presentations.begin(), presentations.end(), preferences.options().presentation);
        m_look->setCurrentIndex(int(at - presentations.begin()));
    }
    m_previewsRow->setChecked(preferences.showsPreviews);
    if (KitText* hint = m_previewsRow->hintText()) {
        // The hint explains what is lost without access, so it goes away once access is given,
        // whether previews are on or off.
        hint->setVisible(!m_controller.hasScreenAccess());
        hint->setText(previewsHint);
    }
    // The notice needs both conditions: previews on and access missing. With previews off it stays
    // hidden even without access, as nothing then needs the permission.
    m_notice->setHidden(!(preferences.showsPreviews && !m_controller.hasScreenAccess()));
}

} // namespace talvorn
