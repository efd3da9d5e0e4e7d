/*
 * Builds a settings card once, in the constructor, and from then on only repaints it. What the
 * user changes goes straight to the picker controller; what changes there or in the clipboard
 * controller comes back through signals to refresh(), which sets the widgets again from the
 * current values. A recorded shortcut takes a longer way, through applyShortcut(), which stores
 * it, tells the application and registers it. Both controllers are held by reference, so they have
 * to outlive the card.
 */
#include "TALVORN/clipboard/cleanpaste/ClipboardPickerSection.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Made without a parent: the layout it is added to gives it to the widget that layout sits on,
// which then owns it.
KitText* small(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

// The placements in the order the pop-up lists them.
constexpr ClipboardPickerPlacement placements[] = {ClipboardPickerPlacement::pointer, ClipboardPickerPlacement::center};

} // namespace

ClipboardPickerSection::ClipboardPickerSection(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    ClipboardPickerController& picker = m_dependencies.picker;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* tile = new SymbolTile(QStringLiteral("cursorarrow.rays"), 18, CleanPastePageV2::accent(), QSizeF(40, 40));
    tile->setBackground(SymbolTile::Shape::roundedRect, CleanPastePageV2::accent().withOpacity(0.14), 10);
    header->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitText(QStringLiteral("Your clipboard, right where you type"), KitFont::make(14, QFont::Bold),
                                 KitSystemColors::label()));
    auto* description = new KitText(
        QStringLiteral("Press the shortcut in any app: the list opens at the pointer. Type to find, Return pastes."),
        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    texts->addWidget(description);
    // The stretch of 1 gives the texts the spare width and keeps the recorder at the far edge.
    header->addLayout(texts, 1);
    header->addSpacing(12);
    m_recorder = new ShortcutRecorderButton(QStringLiteral("Open Clipboard at Pointer"));
    connect(m_recorder, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) { setPickerShortcut(shortcut); });
    connect(m_recorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
        // Calling an empty std::function throws, and this dependency may be left out.
        if (m_dependencies.setShortcutRecording)
            m_dependencies.setShortcutRecording(recording);
    });
    header->addWidget(m_recorder);
    column->addLayout(header);
    column->addWidget(new KitDivider);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(16);
    choices->addWidget(new KitText(QStringLiteral("Opens"), KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    // The labels stand in the order of `placements`, as the index is all that links the two: 0 is
    // the pointer, 1 the middle of the screen. A placement added to one list needs its place at
    // the same position in the other.
    m_placement = new KitPicker({QStringLiteral("At the pointer"), QStringLiteral("In the middle of the screen")});
    m_placement->setAccessibleName(QStringLiteral("Opens"));
    connect(m_placement, &KitPicker::activated, this, [this](int index) {
        // An index outside the table, such as -1 for no selection, is ignored rather than used to
        // read past the array.
        if (index >= 0 && index < int(std::size(placements)))
            m_dependencies.picker.setPlacement(placements[index]);
    });
    choices->addWidget(m_placement);
    m_pastes = new QCheckBox(QStringLiteral("Return pastes"));
    // clicked comes only from the user, while toggled would also fire for the setChecked() in
    // refresh() and write the preference back during a repaint.
    connect(m_pastes, &QCheckBox::clicked, this, [this](bool on) { m_dependencies.picker.setPastes(on); });
    choices->addWidget(m_pastes);
    choices->addStretch(1);
    column->addLayout(choices);

    column->addWidget(small(keyGuide));

    // Icon and text share one widget, so refresh() shows or hides the whole row with a single
    // call.
    m_historyOff = new QWidget;
    auto* note = new QHBoxLayout(m_historyOff);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(6);
    note->addWidget(new SymbolTile(QStringLiteral("info.circle"), 11, KitSystemColors::secondaryLabel(), QSizeF(13, 13)));
    note->addWidget(small(historyOffNote), 1);
    column->addWidget(m_historyOff);
    m_message = small({});
    column->addWidget(m_message);

    m_tryIt = new KitBorderedButton(QStringLiteral("Try It"));
    connect(m_tryIt, &KitBorderedButton::clicked, this, [this] { m_dependencies.picker.showPicker(); });
    m_section = new V3Section(QStringLiteral("pointer"), QStringLiteral("At the pointer"), content, m_tryIt);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_section);

    ClipboardController& clipboard = m_dependencies.clipboard;
    // The braced list compiles only while its signals share one type; a signal with other
    // arguments needs a connect of its own.
    for (auto signal : {&ClipboardPickerController::preferencesChanged, &ClipboardPickerController::shortcutStatesChanged,
                        &ClipboardPickerController::messageChanged})
        connect(&picker, signal, this, &ClipboardPickerSection::refresh);
    // Try It follows isReady(), which depends on the enabled, busy and recovery states among
    // others, and the history note follows monitoring. Without these connections both would show
    // the state of the last repaint.
    for (auto signal : {&ClipboardController::isEnabledChanged, &ClipboardController::isBusyChanged,
                        &ClipboardController::isMonitoringChanged, &ClipboardController::needsRecoveryChanged,
                        &ClipboardController::waitsForKeychainChanged, &ClipboardController::phaseChanged,
                        &ClipboardController::accessChanged})
        connect(&clipboard, signal, this, &ClipboardPickerSection::refresh);
    // The first fill has to come last: refresh() uses the recorder, picker, check box, button,
    // note and message without testing them for null.
    refresh();
}

// With permission the tip explains what clearing the box does; without it, why Return copies for
// now.
QString ClipboardPickerSection::pastesHelp(bool canPasteForUser) {
    return canPasteForUser ? QStringLiteral("Off: Return only copies, and you paste with Ctrl+V")
                           : QStringLiteral("Pasting for you needs an X11 session with XTest. Until then Return copies and you press Ctrl+V");
}

void ClipboardPickerSection::applyShortcut(ClipboardPickerController& picker, ClipboardShortcutAction action,
                                           const std::optional<KeyboardShortcut>& shortcut) {
    if (shortcut && !shortcut->isValid())
        return;
    // Stored before the callback and the registration, so both find the new combination in the
    // preferences. An empty optional passes the check above and gets here too.
    picker.setShortcut(action, shortcut);
    if (picker.onShortcutConfigurationChanged)
        picker.onShortcutConfigurationChanged();
    picker.registerShortcuts();
}

void ClipboardPickerSection::setPickerShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    applyShortcut(m_dependencies.picker, ClipboardShortcutAction::picker, shortcut);
    // A refused combination changes nothing the signals would report, so the recorder is set back here.
    refresh();
}

void ClipboardPickerSection::refresh() {
    const ClipboardPickerController& picker = m_dependencies.picker;
    const ClipboardPickerPreferences& preferences = picker.preferences();
    const auto shortcut = preferences.shortcuts.constFind(ClipboardShortcutAction::picker);
    // An action missing from the map has no shortcut, and the recorder is then given none.
    m_recorder->setShortcut(shortcut == preferences.shortcuts.cend() ? std::nullopt : std::optional(*shortcut));
    // States are kept under the action's text key, not the enum value; an action without an entry
    // counts as inactive.
    m_recorder->setRegistrationState(picker.shortcutStates().value(
        ClipboardPickerPreferences::actionKey(ClipboardShortcutAction::picker), GlobalHotKeyRegistrationState::inactive));
    // Turns the stored placement back into a pop-up index: center is found at 1, so the second
    // label is selected. A value not in the table would leave the selection as it was.
    for (int index = 0; index < int(std::size(placements)); ++index) {
        if (placements[index] == preferences.placement)
            m_placement->setCurrentIndex(index);
    }
    m_pastes->setChecked(preferences.pastes);
    // A missing permission function counts as no permission.
    m_pastes->setToolTip(pastesHelp(m_dependencies.canPasteForUser && m_dependencies.canPasteForUser()));
    m_tryIt->setEnabled(m_dependencies.clipboard.isReady());
    // A review or hand-off pauses watching and resumes it after: history is still on then.
    m_historyOff->setVisible(!m_dependencies.clipboard.isMonitoring() && !m_dependencies.clipboard.resumesHistory());
    // Without a message the text is emptied and the row hidden, so the layout keeps no gap for it.
    m_message->setText(picker.message().value_or(QString()));
    m_message->setVisible(picker.message().has_value());
}

} // namespace talvorn
