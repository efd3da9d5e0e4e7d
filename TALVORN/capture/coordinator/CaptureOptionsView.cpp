/*
 * Builds the capture settings page and keeps it in step with the coordinator's stored preferences.
 * A user's change goes to the coordinator, never straight into the view's own state; the
 * coordinator's change signals then lead to refresh, which reads everything again and corrects the
 * controls that differ. Switches and number menus are tied to their preference by a pointer to
 * member, so shared code both stores and shows them. Quality, frame rate, camera and shortcuts
 * have handling of their own. The camera menu is filled later, when the list of cameras arrives.
 */
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"

#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Zero is the stored value for a card that stays, so 0 reads "Until closed" and 8 reads "8
// seconds".
QString cardChoiceTitle(int seconds) {
    return seconds < 1 ? QStringLiteral("Until closed") : QStringLiteral("%1 seconds").arg(seconds);
}

// A menu sized to its content, named for assistive technologies (its label is the row's title).
QComboBox* makeMenu(const QString& name, QWidget* parent) {
    auto* menu = new QComboBox(parent);
    menu->setAccessibleName(name);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return menu;
}

// Buttons in a row's trailing end, side by side, centred vertically.
QWidget* buttonPair(QAbstractButton* first, QAbstractButton* second) {
    // The second button may be null, which leaves the first alone in the row. The holder starts
    // without a parent and is handed to the row that shows it.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(first, 0, Qt::AlignVCenter);
    if (second)
        line->addWidget(second, 0, Qt::AlignVCenter);
    return holder;
}

// The order is the order of the segments: index 0 is 60 and index 1 is 30. The titles, the change
// handler and refresh all translate through this list, so a rate added here reaches all three.
const QList<int>& frameRates() {
    static const QList<int> rates{60, 30};
    return rates;
}

} // namespace

// The seconds themselves travel as item data and are what gets stored, so reordering this list
// does not change the meaning of a saved preference.
const QList<int>& CaptureOptionsView::cardChoices() {
    static const QList<int> choices{4, 8, 15, 30, 0};
    return choices;
}

// Order matters here: every number menu must be in m_pickers before the loop that connects them,
// and every control must exist before the closing refresh, which uses them without null checks. An
// empty setShortcutRecording is allowed and is simply not connected.
CaptureOptionsView::CaptureOptionsView(CaptureCoordinator& capture, std::function<void(bool)> setShortcutRecording,
                                       QWidget* parent)
    : QWidget(parent)
    , m_capture(capture) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    // Saving.
    m_choose = new KitBorderedButton(QStringLiteral("Change…"));
    m_choose->setAccessibleName(QStringLiteral("Change the captures folder"));
    m_default = new KitBorderedButton(QStringLiteral("Use Default"));
    m_default->setToolTip(QStringLiteral("Save in ") + QDir::toNativeSeparators(CaptureLibrary::defaultFolder()));
    // The hint starts blank; its label is kept in m_folder, and refresh writes the current path
    // into it.
    m_folderRow = new V3OptionRow(QStringLiteral("Folder"), QString(), buttonPair(m_choose, m_default));
    m_folder = m_folderRow->hintText();
    m_folder->setObjectName(QStringLiteral("captureFolder"));
    m_card = makeMenu(QStringLiteral("Card"), this);
    for (const int seconds : cardChoices())
        m_card->addItem(cardChoiceTitle(seconds), seconds);
    // This menu is filled from cardChoices rather than by addPicker, so it is registered by hand.
    // Without this entry its choices would be neither stored nor shown by refresh.
    m_pickers.append({m_card, &CapturePreferences::cardSeconds});
    addGroup(column, QStringLiteral("Saving"),
             QStringLiteral("Captures are ordinary files in this folder. TALVORN never uploads them. Deleting one moves "
                            "it to the Trash."),
             {m_folderRow, addSwitch(QStringLiteral("Copy each screenshot too"), std::nullopt, &CapturePreferences::copiesScreenshots),
              addSwitch(QStringLiteral("Open screenshots in the editor"), QStringLiteral("Instead of showing the card in the corner"),
                        &CapturePreferences::opensEditor),
              new V3OptionRow(QStringLiteral("The card in the corner stays"), std::nullopt, m_card)});

    // Screenshots.
    m_icons = new KitBorderedButton(QStringLiteral("Hide Icons"));
    // Blank for now, like the folder's hint: the text depends on whether the cover is up, which
    // refresh reads.
    m_iconsRow = new V3OptionRow(QStringLiteral("Desktop icons now"), QString(), m_icons);
    m_iconsHint = m_iconsRow->hintText();
    m_closePins = new KitBorderedButton(QStringLiteral("Close All"));
    m_timer = addPicker(QStringLiteral("Timer"),
                        {{QStringLiteral("Off"), 0}, {QStringLiteral("3 seconds"), 3}, {QStringLiteral("5 seconds"), 5},
                         {QStringLiteral("10 seconds"), 10}},
                        &CapturePreferences::timer);
    addGroup(column, QStringLiteral("Screenshots"), std::nullopt,
             {addSwitch(QStringLiteral("Show the pointer"), QStringLiteral("In window and screen captures"), &CapturePreferences::showsCursor),
              addSwitch(QStringLiteral("Hide desktop icons"),
                        QStringLiteral("While capturing, the wallpaper covers them; the file manager isn't changed"),
                        &CapturePreferences::hidesDesktopIcons),
              m_iconsRow,
              new V3OptionRow(QStringLiteral("Pinned screenshots"),
                              QStringLiteral("Pin keeps a screenshot above every window, from the card after a capture"), m_closePins),
              new V3OptionRow(QStringLiteral("Timer"), std::nullopt, m_timer)});

    // Recording.
    m_quality = makeMenu(QStringLiteral("Quality"), this);
    m_quality->addItem(QStringLiteral("Sharp (full resolution)"), rawValue(CaptureVideoQuality::high));
    m_quality->addItem(QStringLiteral("Compatible (up to 1080p)"), rawValue(CaptureVideoQuality::standard));
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so showing the
    // stored quality does not store it again. The item carries the raw value as text; if that does
    // not translate back to a quality, the preference is left alone.
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        const auto quality = captureVideoQualityFrom(m_quality->itemData(index).toString());
        if (quality)
            m_capture.updatePreferences([quality](CapturePreferences& p) { p.videoQuality = *quality; });
    });
    QStringList rateTitles;
    for (const int rate : frameRates())
        rateTitles.append(QStringLiteral("%1 fps").arg(rate));
    m_frameRate = new KitSegmentedControl(rateTitles);
    m_frameRate->setAccessibleName(QStringLiteral("Frame rate"));
    connect(m_frameRate, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        // An index outside the list, such as -1 for no segment, falls back to 60; index 1 gives
        // 30.
        const int rate = frameRates().value(index, 60);
        m_capture.updatePreferences([rate](CapturePreferences& p) { p.framesPerSecond = rate; });
    });
    m_stopAfter = addPicker(QStringLiteral("Stop after"),
                            {{QStringLiteral("5 minutes"), 5}, {QStringLiteral("10 minutes"), 10}, {QStringLiteral("30 minutes"), 30},
                             {QStringLiteral("60 minutes"), 60}},
                            &CapturePreferences::maximumMinutes);
    // Offered whether the bubble is on or not, so the camera can be chosen first.
    m_bubbleCamera = makeMenu(QStringLiteral("Bubble camera"), this);
    // The item's data is the camera's id, not its name, so two cameras with the same name stay
    // distinct.
    connect(m_bubbleCamera, &QComboBox::activated, this,
            [this](int index) { m_capture.setBubbleCamera(m_bubbleCamera->itemData(index).toString()); });
    addGroup(column, QStringLiteral("Recording"),
             QStringLiteral("Sharp recordings keep text crisp at the screen's full resolution."),
             {new V3OptionRow(QStringLiteral("Quality"), std::nullopt, m_quality),
              new V3OptionRow(QStringLiteral("Frame rate"), std::nullopt, m_frameRate),
              new V3OptionRow(QStringLiteral("Stop after"), std::nullopt, m_stopAfter),
              addSwitch(QStringLiteral("Show clicks"), QStringLiteral("A ring where you click"), &CapturePreferences::showsClicks),
              addSwitch(QStringLiteral("Show pressed keys"),
                        QStringLiteral("Shortcuts like Ctrl+Shift+4 appear at the bottom; plain typing never does"),
                        &CapturePreferences::showsKeystrokes),
              addSwitch(QStringLiteral("Record the desktop's sound"), std::nullopt, &CapturePreferences::systemAudio),
              addSwitch(QStringLiteral("Record the microphone"), QStringLiteral("The desktop may ask for permission the first time"),
                        &CapturePreferences::microphone),
              addSwitch(QStringLiteral("Camera bubble"),
                        QStringLiteral("Your camera in a circle, inside the recorded area. Not in single-window recordings."),
                        &CapturePreferences::cameraBubble),
              new V3OptionRow(QStringLiteral("Bubble camera"), std::nullopt, m_bubbleCamera),
              addSwitch(QStringLiteral("Show TALVORN in videos"),
                        QStringLiteral("TALVORN's windows are recorded too. Capture's own controls never are."),
                        &CapturePreferences::showsTalvorn)});
    // The answer may come after the page has been closed, so the callback holds a guarded pointer
    // and drops the list if the view is gone.
    QPointer<CaptureOptionsView> self(this);
    m_capture.cameraBubble().loadCameras([self](CaptureCameraBubble::Cameras cameras) {
        if (!self)
            return;
        // Clearing and refilling move the current index by themselves; the signals are held back
        // so that no listener takes this for a choice.
        const QSignalBlocker quiet(self->m_bubbleCamera);
        self->m_bubbleCamera->clear();
        for (const auto& camera : cameras.choices)
            self->m_bubbleCamera->addItem(camera.name, camera.id);
        // Must be set before refresh, which falls back to it when no camera is stored.
        self->m_defaultCamera = cameras.defaultID;
        self->refresh();
    });

    // Keyboard shortcuts.
    QList<QWidget*> keyRows;
    for (const CaptureShortcutAction action : allCaptureShortcutActions()) {
        // An action this build cannot perform would start nothing: its key is not offered.
        if (!CaptureCoordinator::isPerformable(action))
            continue;
        auto* recorder = new ShortcutRecorderButton(title(action));
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [this, action](const std::optional<KeyboardShortcut>& shortcut) { m_capture.setShortcut(shortcut, action); });
        if (setShortcutRecording)
            connect(recorder, &ShortcutRecorderButton::recordingChanged, this, setShortcutRecording);
        keyRows.append(new V3OptionRow(title(action), std::nullopt, recorder));
        // Kept by action so that refresh can hand each recorder its current shortcut and
        // registration state.
        m_shortcuts.insert(action, recorder);
    }
    addGroup(column, QStringLiteral("Keyboard shortcuts"), QStringLiteral("They work anywhere on the desktop."), keyRows);
    column->addStretch(1);

    connect(m_choose, &QAbstractButton::clicked, this, [this] { m_capture.chooseFolder(); });
    // Clearing the path, rather than storing the default one, is what marks the folder as not
    // chosen; refresh then hides this button.
    connect(m_default, &QAbstractButton::clicked, this,
            [this] { m_capture.updatePreferences([](CapturePreferences& p) { p.folderPath = std::nullopt; }); });
    // One handler serves the card, timer and stop-after menus. Picker and field are captured by
    // value because the loop's references end with it. Picking the third card entry, for example,
    // reads 15 from the item data and stores it in cardSeconds.
    for (const auto& [picker, field] : m_pickers)
        connect(picker, &QComboBox::activated, this, [this, picker, field](int index) {
            const int value = picker->itemData(index).toInt();
            m_capture.updatePreferences([field, value](CapturePreferences& p) { p.*field = value; });
        });
    // The cover and the pins publish nothing of their own: the view reads them again after acting.
    connect(m_icons, &QAbstractButton::clicked, this, [this] {
        DesktopCover& cover = m_capture.desktopCover();
        if (cover.isUp())
            cover.hide();
        else
            cover.show();
        // No signal of the cover is connected here, so the button's text and hint would stay at
        // the old state without this call.
        refresh();
    });
    // No refresh is needed here: panelsChanged from the pins leads to it, also when a pin is
    // opened or closed elsewhere.
    connect(m_closePins, &QAbstractButton::clicked, this, [this] { m_capture.pins().closeAll(); });
    connect(&m_capture.pins(), &CapturePins::panelsChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture, &CaptureCoordinator::preferencesChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture, &CaptureCoordinator::shortcutsChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture, &CaptureCoordinator::shortcutStatesChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture.library(), &CaptureLibrary::folderChanged, this, &CaptureOptionsView::refresh);
    // The first pass fills the blank hints and moves each menu from its first entry to the stored
    // value.
    refresh();
}

// Dividers go between rows only, so three rows get two and a single row gets none. The rows are
// added in the order given, and the group is also kept in m_groups.
V3OptionGroup* CaptureOptionsView::addGroup(QVBoxLayout* column, const QString& title, const std::optional<QString>& note,
                                            const QList<QWidget*>& rows) {
    auto* group = new V3OptionGroup(title, note, this);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            group->addContent(new KitDivider);
        group->addContent(rows[i]);
    }
    column->addWidget(group);
    m_groups.append(group);
    return group;
}

// The switch starts at the stored value, and a toggle writes back through the same member pointer.
// A new boolean preference therefore needs only one call to this method: the entry in m_switches
// makes refresh cover it.
QWidget* CaptureOptionsView::addSwitch(const QString& title, const std::optional<QString>& hint, bool CapturePreferences::*field) {
    auto* row = V3OptionRow::withSwitch(title, hint, m_capture.preferences().*field);
    connect(row, &V3OptionRow::toggled, this,
            [this, field](bool on) { m_capture.updatePreferences([field, on](CapturePreferences& p) { p.*field = on; }); });
    // The cast is unchecked: it relies on withSwitch giving the row a control that is a
    // QAbstractButton.
    m_switches.append({static_cast<QAbstractButton*>(row->control()), field});
    return row;
}

// Only fills and registers the menu. The connection that stores a choice is made by the
// constructor's loop over m_pickers, so a picker added after that loop would show its value but
// not save a new one.
QComboBox* CaptureOptionsView::addPicker(const QString& name, const QList<std::pair<QString, int>>& choices,
                                         int CapturePreferences::*field) {
    QComboBox* picker = makeMenu(name, this);
    for (const auto& [title, value] : choices)
        picker->addItem(title, value);
    m_pickers.append({picker, field});
    return picker;
}

// Finds a switch by the preference it edits, not by its title; null when no switch was added for
// that field.
QAbstractButton* CaptureOptionsView::toggleFor(bool CapturePreferences::*field) const {
    for (const auto& [box, shown] : m_switches)
        if (shown == field)
            return box;
    return nullptr;
}

// Safe to repeat at any time, since it only reads the coordinator and writes to the controls.
// Selections are changed only where they differ and with signals blocked, otherwise showing a
// value could store it, announce a change and come back here.
void CaptureOptionsView::refresh() {
    const CapturePreferences& preferences = m_capture.preferences();
    m_folder->setText(QDir::toNativeSeparators(m_capture.library().folder()));
    // Offered only while a folder of the user's own is stored; without one the default is already
    // in use.
    m_default->setVisible(preferences.folderPath.has_value());
    m_folderRow->setAccessibleName(QStringLiteral("Folder, ") + m_folder->text());
    // A refused change falls back to the stored value.
    for (const auto& [box, field] : m_switches) {
        if (box->isChecked() != preferences.*field) {
            const QSignalBlocker quiet(box);
            box->setChecked(preferences.*field);
        }
    }
    for (const auto& [picker, field] : m_pickers) {
        // A stored 15 seconds for the card gives index 2. A value that is not among the choices
        // gives -1, which leaves the menu without a selection instead of showing a wrong one; the
        // stored value stays as it is.
        const int index = picker->findData(preferences.*field);
        if (index != picker->currentIndex()) {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(index);
        }
    }
    // The chosen camera, else the computer's own, else none marked; nothing is stored by showing it.
    const int camera = m_bubbleCamera->findData(preferences.bubbleCameraID.value_or(m_defaultCamera.value_or(QString())));
    // The default camera is tried only when no id is stored. A stored camera missing from the list
    // gives -1, so nothing is marked and the choice is kept for when it returns. Before the list
    // arrives the menu is empty and both sides are -1.
    if (camera != m_bubbleCamera->currentIndex()) {
        const QSignalBlocker quiet(m_bubbleCamera);
        m_bubbleCamera->setCurrentIndex(camera);
    }
    // Matched by position in frameRates, not by item data as the menus are: a stored 30 selects
    // segment 1.
    if (const int rate = int(frameRates().indexOf(preferences.framesPerSecond)); rate != m_frameRate->currentIndex()) {
        const QSignalBlocker quiet(m_frameRate);
        m_frameRate->setCurrentIndex(rate);
    }
    // Compared by the same raw value the constructor put in the items, so titles can change
    // freely.
    const int quality = m_quality->findData(rawValue(preferences.videoQuality));
    if (quality != m_quality->currentIndex()) {
        const QSignalBlocker quiet(m_quality);
        m_quality->setCurrentIndex(quality);
    }
    const bool covered = m_capture.desktopCover().isUp();
    // The button names what a click will do, while the hint beside it tells the present state.
    m_icons->setText(covered ? QStringLiteral("Show Icons") : QStringLiteral("Hide Icons"));
    m_iconsHint->setText(covered ? QStringLiteral("Hidden until you show them again")
                                 : QStringLiteral("Hide them for a presentation or a clean screen"));
    // Rebuilt on each pass because the hint is part of the name; otherwise assistive technologies
    // would be given the earlier state.
    m_iconsRow->setAccessibleName(QStringLiteral("Desktop icons now, ") + m_iconsHint->text());
    m_closePins->setEnabled(!m_capture.pins().panels().isEmpty());
    for (auto it = m_shortcuts.begin(); it != m_shortcuts.end(); ++it) {
        const auto& shortcuts = m_capture.shortcuts();
        // An action without a shortcut is given nullopt explicitly, which clears a key the
        // recorder showed before. Shortcuts are looked up by the action itself, registration
        // states by its raw value.
        it.value()->setShortcut(shortcuts.contains(it.key()) ? std::optional(shortcuts.value(it.key())) : std::nullopt);
        // An action with no reported state counts as inactive.
        it.value()->setRegistrationState(
            m_capture.shortcutStates().value(rawValue(it.key()), GlobalHotKeyRegistrationState::inactive));
    }
}

} // namespace talvorn
