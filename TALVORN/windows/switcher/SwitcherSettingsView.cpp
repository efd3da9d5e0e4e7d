/*
 * Builds the switcher's settings: a page picker, a banner for shortcut conflicts and the form of
 * the current page. Just one page's form is in use at a time; setPage replaces it together with
 * the closures in m_syncs that refresh its controls. A control writes its change to the
 * controller, and sync then copies the controller's state back into the controls, after an edit as
 * well as when the controller signals a change. The closures hold plain pointers into the form, so
 * form and closures must be replaced together.
 */
#include "TALVORN/windows/switcher/SwitcherSettingsView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "platform/defaults/Defaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// Marks the explanatory captions, so that formTexts can tell them from the other KitText widgets
// of a form, such as row labels.
const QString formTextName = QStringLiteral("formText");

// The pixmap is drawn once, for the parent's pixel ratio at that moment. An icon that has to
// change later needs a new pixmap, as the screen access row does in its closure.
QLabel* symbolIcon(const QString& symbol, const AdaptiveColor& color, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(KitSymbols::pixmap(symbol, 14, color.light, parent->devicePixelRatioF()));
    return icon;
}

// A label led by its symbol; `text` receives the label's text widget when asked for.
QWidget* symbolLabel(const QString& symbol, const QString& label, const AdaptiveColor& iconColor,
                     KitText** text = nullptr, QLabel** icon = nullptr) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QLabel* symbolWidget = symbolIcon(symbol, iconColor, widget);
    line->addWidget(symbolWidget);
    auto* textWidget = new KitText(label, V3Palette::body(), KitSystemColors::label(), widget);
    line->addWidget(textWidget, 1);
    // The pointers handed out are for callers that change the text or icon later. The widgets
    // still belong to the returned one and die with it.
    if (text)
        *text = textWidget;
    if (icon)
        *icon = symbolWidget;
    return widget;
}

// A row with a labelled symbol at the leading end and its control at the trailing end.
QWidget* labelledRow(const QString& symbol, const QString& label, QWidget* control) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->addWidget(symbolLabel(symbol, label, KitSystemColors::label()));
    line->addStretch();
    line->addWidget(control);
    return row;
}

KitText* formText(const QString& text) {
    auto* caption = new KitText(text, V3Palette::caption(), KitSystemColors::secondaryLabel());
    caption->setObjectName(formTextName);
    return caption;
}

QWidget* buttonRow(const QList<QPushButton*>& buttons) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    for (QPushButton* button : buttons)
        line->addWidget(button);
    line->addStretch();
    return row;
}

// The title doubles as the object name, which is what control searches by: control("Use Alt+Tab")
// finds that button. Rewording a title therefore changes the lookup name too.
QPushButton* namedButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setObjectName(title);
    return button;
}

// A page's form: its sections one under the other.
QWidget* newForm(QVBoxLayout*& column) {
    // The caller gets the layout through `column` to add its sections. setPage later casts the
    // form's layout back to QVBoxLayout without a check, so a page's form must keep this kind of
    // layout.
    auto* form = new QWidget;
    column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    return form;
}

// A section followed by its footer texts.
QWidget* withFooter(V3OptionGroup* group, const QList<KitText*>& footer) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(group);
    for (KitText* text : footer) {
        // Each text sits in a layout of its own just to gain 4 points at the sides, which leaves
        // the group above at full width.
        auto* indent = new QHBoxLayout;
        indent->setContentsMargins(4, 0, 4, 0);
        indent->addWidget(text);
        column->addLayout(indent);
    }
    return section;
}

// The two texts differ in what releasing the modifiers does: it switches in the first and leaves
// the panel open in the second. A value other than release gets the second text.
QString confirmationFooter(SwitcherConfirmation confirmation) {
    return confirmation == SwitcherConfirmation::release
               ? QStringLiteral("Hold the shortcut modifiers and press the key again to move forward. Add Shift to "
                                "move backward. Release the modifiers to switch, press Return to select, or Escape "
                                "to cancel.")
               : QStringLiteral("Hold the shortcut modifiers and press the key again to move forward. Add Shift to "
                                "move backward. Releasing the modifiers keeps the switcher open. Press Return or "
                                "click a window to select, or Escape to cancel.");
}

} // namespace

QString SwitcherSettingsView::conflictText(const QString& windowManager) {
    return QStringLiteral("A shortcut is unavailable. ") + WindowManagementModel::takenShortcutAdvice(windowManager);
}

// The order of construction matters. The final setPage uses the picker and the form holder, and
// the sync it ends with touches the banner and its Review button, so all of these must exist by
// then.
SwitcherSettingsView::SwitcherSettingsView(WindowSwitcherController& controller,
                                           SwitcherApplicationRuleSection::Chooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_chooser(std::move(chooser)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A stored text that names no page falls back to the keyboard page. With no stored text, or no
    // defaults at all, m_page keeps its initial value.
    if (const auto& defaults = m_controller.defaults()) {
        if (const auto stored = defaults->string(pageKey))
            m_page = switcherSettingsPageFromString(*stored).value_or(SwitcherSettingsPage::keyboard);
    }
    // The settings window's category picker lives with the application; the same segments are built
    // here from the kit: one per page, labelled with its raw value, 20 points at the sides, 12 above
    // and below.
    QStringList labels;
    for (const SwitcherSettingsPage page : allSwitcherSettingsPages())
        labels.append(toString(page));
    m_picker = new KitSegmentedControl(labels);
    m_picker->setAccessibleName(QStringLiteral("Window Switcher settings"));
    connect(m_picker, &KitSegmentedControl::currentIndexChanged, this, [this](int position) {
        // The segments were added in the order of this list, so a position is an index into it. A
        // position outside the list, such as -1, is ignored.
        const auto pages = allSwitcherSettingsPages();
        if (position >= 0 && position < int(pages.size()))
            setPage(pages[std::size_t(position)]);
    });
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(20, 12, 20, 12);
    pickerRow->addWidget(m_picker, 0, Qt::AlignHCenter);
    layout->addLayout(pickerRow);

    m_banner = new QWidget(this);
    auto* banner = new QVBoxLayout(m_banner);
    banner->setContentsMargins(20, 0, 20, 12);
    banner->setSpacing(8);
    auto* warning = new QWidget(m_banner);
    auto* warningLine = new QHBoxLayout(warning);
    warningLine->setContentsMargins(0, 0, 0, 0);
    warningLine->setSpacing(6);
    warningLine->addWidget(symbolIcon(QStringLiteral("exclamationmark.triangle"), KitSystemColors::orange(), warning));
    // The advice is worded once, with the window manager's name at construction. Later syncs show
    // or hide the banner but do not rewrite it.
    warningLine->addWidget(new KitText(conflictText(m_controller.windowManagerName()), V3Palette::detail(), KitSystemColors::label(), warning), 1);
    banner->addWidget(warning);
    m_review = namedButton(QStringLiteral("Review Shortcuts"));
    connect(m_review, &QPushButton::clicked, this, [this] { setPage(SwitcherSettingsPage::keyboard); });
    m_checkShortcuts = namedButton(QStringLiteral("Check Shortcuts Again"));
    connect(m_checkShortcuts, &QPushButton::clicked, this, &SwitcherSettingsView::checkShortcutsAgain);
    QWidget* bannerButtons = buttonRow({m_review, m_checkShortcuts});
    // buttonRow leaves 6 points above and below for use inside a group. Here the banner's own
    // spacing and margins do that job, so they are taken away.
    bannerButtons->layout()->setContentsMargins(0, 0, 0, 0);
    banner->addWidget(bannerButtons);
    layout->addWidget(m_banner);

    m_formHolder = new QVBoxLayout;
    m_formHolder->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_formHolder);
    layout->addStretch();

    // The braced list needs one element type, so a signal added here must have the same signature
    // as the others. All of them lead to a full sync, which makes it unimportant which one fires
    // or how often.
    for (auto signal : {&WindowSwitcherController::preferencesChanged, &WindowSwitcherController::isEnabledChanged,
                        &WindowSwitcherController::hasScreenAccessChanged,
                        &WindowSwitcherController::registrationStateChanged,
                        &WindowSwitcherController::currentAppRegistrationStateChanged,
                        &WindowSwitcherController::messageChanged})
        connect(&m_controller, signal, this, &SwitcherSettingsView::sync);

    // The page passed is already the current one. The form is built all the same because m_form is
    // still null, which the early return in setPage also tests.
    setPage(m_page);
}

// Makes a page current, stores the choice and builds its form from scratch. The picker, the Review
// button and the constructor all come through here, so the stored page, the picked segment and the
// visible form stay in step.
void SwitcherSettingsView::setPage(SwitcherSettingsPage page) {
    if (page == m_page && m_form)
        return;
    m_page = page;
    // The constructor's first call writes as well, so an unknown stored text is replaced: it was
    // read as the keyboard page, and "Keyboard" is stored in its place.
    if (const auto& defaults = m_controller.defaults())
        defaults->setValue(pageKey, toString(page));
    const auto pages = allSwitcherSettingsPages();
    {
        // The page may have been chosen elsewhere, for instance with Review Shortcuts, so the
        // picker has to follow. Its signal is blocked because it leads back into setPage, and
        // during the first call m_form is still null, so the early return would not stop a second
        // build.
        const QSignalBlocker quiet(m_picker);
        m_picker->setCurrentIndex(int(std::find(pages.begin(), pages.end(), page) - pages.begin()));
    }

    // The closures point at widgets of the old form, so they must go before it is deleted. They
    // must also go before the builder runs, since the builder appends the new page's closures to
    // the same list.
    m_syncs.clear();
    if (m_form) {
        // The old form may hold the button whose click asked for this page.
        m_form->hide();
        // Until the event loop deletes it, the old form can live on beside the new one. Lookups
        // that start from m_form rather than from the view do not meet its widgets.
        m_form->deleteLater();
    }
    // The builder's result is used without a null check below, so a new page needs its own case
    // here as well as an entry in the page list.
    QWidget* form = nullptr;
    switch (page) {
    case SwitcherSettingsPage::keyboard:
        form = buildKeyboard();
        break;
    case SwitcherSettingsPage::appearance:
        form = buildAppearance();
        break;
    case SwitcherSettingsPage::windows:
        form = buildWindows();
        break;
    case SwitcherSettingsPage::applications:
        form = buildApplications();
        break;
    }
    // Each form ends with its own message section. m_messageText and m_messageSection are pointed
    // at the new widgets together, because sync tests the section and then writes through the
    // text.
    auto* message = new V3OptionGroup(QString(), std::nullopt);
    message->titleText()->hide();
    message->addContent(symbolLabel(QStringLiteral("info.circle"), QString(), KitSystemColors::label(), &m_messageText));
    m_messageSection = message;
    auto* column = static_cast<QVBoxLayout*>(form->layout());
    column->addWidget(message);
    column->addStretch(1);
    m_form = form;
    m_formHolder->addWidget(form);
    // The builders leave several controls without their real values, such as the recorders'
    // shortcuts and the empty screen access text. This first sync fills them in.
    sync();
}

QWidget* SwitcherSettingsView::buildKeyboard() {
    QVBoxLayout* column = nullptr;
    QWidget* form = newForm(column);
    auto* group = new V3OptionGroup(QStringLiteral("Keyboard"), std::nullopt);

    auto recorderFor = [this](const QString& title) {
        auto* recorder = new ShortcutRecorderButton(title);
        connect(recorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
            // The host is told both when recording starts and when it ends. Without a host the
            // recorder still works and nobody is told.
            if (SwitcherHost* host = m_controller.host())
                host->setShortcutRecording(recording);
        });
        return recorder;
    };
    ShortcutRecorderButton* primary = recorderFor(QStringLiteral("Switch Windows"));
    primary->setObjectName(QStringLiteral("Switch Windows"));
    connect(primary, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) {
                // The sync is asked for directly as well as through the controller's signals.
                // Should the controller keep its old shortcut and emit nothing, the button still
                // returns to what is stored.
                m_controller.setShortcut(shortcut);
                sync();
            });
    group->addContent(labelledRow(QStringLiteral("keyboard"), QStringLiteral("Switch Windows"), primary));
    // The shortcut and its registration state are pushed together, so a change in either one
    // refreshes both on the button.
    m_syncs.append([this, primary] {
        primary->setShortcut(m_controller.preferences().shortcut);
        primary->setRegistrationState(m_controller.registrationState());
    });

    KitText* disabled = formText(
        QStringLiteral("Enable Window Switcher to use the global shortcut. It needs an X11 session with an EWMH window manager."));
    group->addContent(disabled);
    // Shortcuts read as the desktop shows them: Option is Alt here.
    QPushButton* useDefault = namedButton(QStringLiteral("Use Alt+Tab"));
    connect(useDefault, &QPushButton::clicked, this, [this] {
        m_controller.useOptionTab();
        sync();
    });
    QPushButton* show = namedButton(QStringLiteral("Show Window Switcher"));
    connect(show, &QPushButton::clicked, this, [this] { m_controller.present(0, false, false); });
    group->addContent(buttonRow({useDefault, show}));
    // The hint and the Show button mirror each other: while the switcher is off the hint is
    // visible and the button is disabled, and turning it on reverses both. isEnabledChanged
    // reaches this closure through sync.
    m_syncs.append([this, disabled, show] {
        disabled->setVisible(!m_controller.isEnabled());
        show->setEnabled(m_controller.isEnabled());
    });

    ShortcutRecorderButton* currentApp = recorderFor(QStringLiteral("Switch Current Application"));
    // The lookup name is the row's label, not the recorder's longer title, so control needs
    // "Current Application" here.
    currentApp->setObjectName(QStringLiteral("Current Application"));
    connect(currentApp, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) {
                // The shortcut is copied into the closure. An empty optional is passed on as it is
                // and leaves the options without a shortcut for the current application.
                m_controller.updateOptions([shortcut](SwitcherOptions& options) { options.currentAppShortcut = shortcut; });
                sync();
            });
    group->addContent(new KitDivider);
    group->addContent(
        labelledRow(QStringLiteral("macwindow.on.rectangle"), QStringLiteral("Current Application"), currentApp));
    m_syncs.append([this, currentApp] {
        currentApp->setShortcut(m_controller.preferences().options().currentAppShortcut);
        currentApp->setRegistrationState(m_controller.currentAppRegistrationState());
    });

    auto* confirm = new KitPicker({QStringLiteral("Release Modifiers"), QStringLiteral("Return or Click")});
    confirm->setObjectName(QStringLiteral("Confirm selection"));
    confirm->setAccessibleName(QStringLiteral("Confirm selection"));
    connect(confirm, &KitPicker::activated, this, [this](int index) {
        // The picker's two labels and this list are matched by position, so they must keep the
        // same order and length.
        const auto cases = allSwitcherConfirmations();
        if (index < 0 || index >= int(cases.size()))
            return;
        const SwitcherConfirmation chosen = cases[std::size_t(index)];
        m_controller.updateOptions([chosen](SwitcherOptions& options) { options.confirmation = chosen; });
        sync();
    });
    group->addContent(new KitDivider);
    group->addContent(new V3OptionRow(QStringLiteral("Confirm selection"), std::nullopt, confirm));

    // The text given here is provisional. The closure below replaces it with the one for the
    // stored choice, at the first sync and after each change.
    KitText* confirmFooter = formText(confirmationFooter(SwitcherConfirmation::release));
    m_syncs.append([this, confirm, confirmFooter] {
        const SwitcherConfirmation confirmation = m_controller.preferences().options().confirmation;
        const auto cases = allSwitcherConfirmations();
        confirm->setCurrentIndex(int(std::find(cases.begin(), cases.end(), confirmation) - cases.begin()));
        confirmFooter->setText(confirmationFooter(confirmation));
    });
    column->addWidget(withFooter(
        group, {confirmFooter, formText(QStringLiteral("If you use another window switcher, give each one a different "
                                                       "shortcut."))}));
    return form;
}

namespace {

// A switch bound to a stored flag of the preferences.
V3OptionRow* preferenceSwitch(WindowSwitcherController& controller, QList<std::function<void()>>& syncs,
                              QObject* context, const std::function<void()>& resync, const QString& label,
                              WindowSwitcherController::Flag flag, bool SwitcherPreferences::*field) {
    // The setting is named twice: `flag` says what the controller writes and `field` what is read
    // back. They must mean the same setting, or the resync after a click would show the value of
    // another one.
    auto* row = V3OptionRow::withSwitch(label, std::nullopt, controller.preferences().*field);
    row->setObjectName(label);
    // The controller is captured by reference and must outlive the row. `context` ties the
    // connection to the view as well, so the handler cannot run once the view is gone.
    QObject::connect(row, &V3OptionRow::toggled, context, [&controller, resync, flag](bool on) {
        controller.setFlag(flag, on);
        resync();
    });
    syncs.append([&controller, row, field] { row->setChecked(controller.preferences().*field); });
    return row;
}

// A switch bound to a flag of the effective options.
V3OptionRow* optionSwitch(WindowSwitcherController& controller, QList<std::function<void()>>& syncs, QObject* context,
                          const std::function<void()>& resync, const QString& label, bool SwitcherOptions::*field) {
    // options() returns a value, with defaults where none are stored, so the switch has something
    // to show even before options were ever saved. Writing has to go through updateOptions, since
    // changing that returned copy would have no effect.
    auto* row = V3OptionRow::withSwitch(label, std::nullopt, controller.preferences().options().*field);
    row->setObjectName(label);
    QObject::connect(row, &V3OptionRow::toggled, context, [&controller, resync, field](bool on) {
        controller.updateOptions([field, on](SwitcherOptions& options) { options.*field = on; });
        resync();
    });
    syncs.append([&controller, row, field] { row->setChecked(controller.preferences().options().*field); });
    return row;
}

// A picker bound to a choice of the effective options, offering every case in the choice's order.
template <typename Choice>
V3OptionRow* optionPicker(WindowSwitcherController& controller, QList<std::function<void()>>& syncs, QObject* context,
                          const std::function<void()>& resync, const QString& label, const QStringList& labels,
                          std::span<const Choice> cases, Choice SwitcherOptions::*field) {
    // `labels` and `cases` are matched by position. In the Appearance picker, choosing "Compact
    // List" gives index 2 and stores cases[2], and the closure below turns the stored value back
    // into index 2. Reordering one list without the other would store the wrong choice.
    auto* picker = new KitPicker(labels);
    picker->setObjectName(label);
    picker->setAccessibleName(label);
    // Copying a span copies the view and not its elements, so the list behind `cases` must outlive
    // the picker and its closures.
    QObject::connect(picker, &KitPicker::activated, context, [&controller, resync, cases, field](int index) {
        if (index < 0 || index >= int(cases.size()))
            return;
        const Choice chosen = cases[std::size_t(index)];
        controller.updateOptions([field, chosen](SwitcherOptions& options) { options.*field = chosen; });
        resync();
    });
    syncs.append([&controller, picker, cases, field] {
        const Choice value = controller.preferences().options().*field;
        picker->setCurrentIndex(int(std::find(cases.begin(), cases.end(), value) - cases.begin()));
    });
    return new V3OptionRow(label, std::nullopt, picker);
}

} // namespace

QWidget* SwitcherSettingsView::buildAppearance() {
    QVBoxLayout* column = nullptr;
    QWidget* form = newForm(column);
    const std::function<void()> resync = [this] { sync(); };

    auto* presentation = new V3OptionGroup(QStringLiteral("Presentation"), std::nullopt);
    presentation->addContent(optionPicker(
        m_controller, m_syncs, this, resync, QStringLiteral("Appearance"),
        {QStringLiteral("Thumbnails"), QStringLiteral("App Icons"), QStringLiteral("Compact List")},
        allSwitcherPresentations(), &SwitcherOptions::presentation));
    column->addWidget(presentation);

    auto* previews = new V3OptionGroup(QStringLiteral("Previews"), std::nullopt);
    previews->addContent(preferenceSwitch(m_controller, m_syncs, this, resync, QStringLiteral("Show window previews"),
                                          WindowSwitcherController::Flag::showsPreviews,
                                          &SwitcherPreferences::showsPreviews));
    previews->addContent(new KitDivider);
    auto* access = new QWidget;
    auto* line = new QHBoxLayout(access);
    line->setContentsMargins(0, 10, 0, 10);
    // The text and icon are asked for from symbolLabel because both depend on access. The label
    // starts out empty and is worded by the closure below.
    KitText* accessText = nullptr;
    QLabel* accessIcon = nullptr;
    line->addWidget(symbolLabel(QStringLiteral("lock.shield"), QString(), KitSystemColors::label(), &accessText,
                                &accessIcon));
    accessText->setObjectName(QStringLiteral("screenAccess"));
    line->addStretch();
    QPushButton* allow = namedButton(QStringLiteral("Allow…"));
    connect(allow, &QPushButton::clicked, this, [this] { m_controller.requestScreenAccess(); });
    line->addWidget(allow);
    QPushButton* checkAgain = namedButton(QStringLiteral("Check Again"));
    connect(checkAgain, &QPushButton::clicked, this, &SwitcherSettingsView::checkScreenAccessAgain);
    line->addWidget(checkAgain);
    previews->addContent(access);
    // The icon is drawn anew at each sync, for the view's current pixel ratio. Once access is
    // granted the Allow button disappears, while Check Again stays.
    m_syncs.append([this, accessText, accessIcon, allow] {
        const bool granted = m_controller.hasScreenAccess();
        accessText->setText(granted ? QStringLiteral("Screen Recording is allowed")
                                    : QStringLiteral("Screen Recording is not allowed"));
        accessIcon->setPixmap(KitSymbols::pixmap(granted ? QStringLiteral("checkmark.shield")
                                                         : QStringLiteral("lock.shield"),
                                                 14, KitSystemColors::label().light, devicePixelRatioF()));
        allow->setVisible(!granted);
    });
    column->addWidget(withFooter(
        previews, {formText(QStringLiteral(
                      "Without permission, you can still switch using app icons and window titles. Previews are "
                      "captured only while the switcher is open and discarded when it closes. If the desktop asks "
                      "you to quit and reopen TALVORN after granting access, do so."))}));
    return form;
}

QWidget* SwitcherSettingsView::buildWindows() {
    QVBoxLayout* column = nullptr;
    QWidget* form = newForm(column);
    const std::function<void()> resync = [this] { sync(); };
    using Flag = WindowSwitcherController::Flag;

    auto* group = new V3OptionGroup(QStringLiteral("Windows"), std::nullopt);
    // Puts a divider before each row but the first: the ten rows below get nine. The test looks
    // for an option row already inside the group, so it relies on addContent making the row a
    // descendant of the group and on the rows being V3OptionRow widgets.
    auto addRow = [group](QWidget* row) {
        if (group->findChild<V3OptionRow*>())
            group->addContent(new KitDivider);
        group->addContent(row);
    };
    addRow(preferenceSwitch(m_controller, m_syncs, this, resync, QStringLiteral("Include minimized windows"),
                            Flag::includeMinimized, &SwitcherPreferences::includeMinimized));
    addRow(preferenceSwitch(m_controller, m_syncs, this, resync, QStringLiteral("Include hidden applications"),
                            Flag::includeHidden, &SwitcherPreferences::includeHidden));
    V3OptionRow* fullScreen = optionSwitch(m_controller, m_syncs, this, resync,
                                           QStringLiteral("Include full-screen windows"),
                                           &SwitcherOptions::includeFullScreen);
    fullScreen->setToolTip(QStringLiteral("Some apps expose full-screen windows only after you visit their "
                                          "workspace. Visit the missing window, then open the switcher again."));
    addRow(fullScreen);
    addRow(optionSwitch(m_controller, m_syncs, this, resync, QStringLiteral("Include dialogs"),
                        &SwitcherOptions::includeDialogs));
    addRow(optionSwitch(m_controller, m_syncs, this, resync, QStringLiteral("Only windows currently on screen"),
                        &SwitcherOptions::onScreenOnly));
    addRow(optionPicker(m_controller, m_syncs, this, resync, QStringLiteral("Applications"),
                        {QStringLiteral("All Applications"), QStringLiteral("Current Application"),
                         QStringLiteral("Other Applications")},
                        allSwitcherAppScopes(), &SwitcherOptions::appScope));
    addRow(optionPicker(m_controller, m_syncs, this, resync, QStringLiteral("Displays"),
                        {QStringLiteral("All Displays"), QStringLiteral("Display Under Pointer"),
                         QStringLiteral("Active Window’s Display")},
                        allSwitcherScreenScopes(), &SwitcherOptions::screenScope));
    addRow(optionPicker(m_controller, m_syncs, this, resync, QStringLiteral("Order"),
                        {QStringLiteral("Recently Used"), QStringLiteral("Application & Title"),
                         QStringLiteral("Front to Back")},
                        allSwitcherOrders(), &SwitcherOptions::order));
    addRow(optionSwitch(m_controller, m_syncs, this, resync, QStringLiteral("One window per application"),
                        &SwitcherOptions::oneWindowPerApplication));
    addRow(optionSwitch(m_controller, m_syncs, this, resync, QStringLiteral("Put minimized windows at the end"),
                        &SwitcherOptions::minimizedAtEnd));
    // The two notes are added directly rather than through addRow, so no divider separates them
    // from the last row.
    group->addContent(formText(QStringLiteral(
        "Order stays fixed while you choose. Search matches application names and window titles. Only on-screen "
        "windows excludes minimized, hidden and other-workspace windows.")));
    group->addContent(formText(QStringLiteral(
        "Missing a full-screen window? Visit its workspace, then open the switcher again. Some apps do not expose "
        "those windows when TALVORN first starts or Window Switcher is turned back on.")));
    column->addWidget(group);
    return form;
}

// Adds no closures to m_syncs, so on this page sync updates just the message and the banner. The
// sections are handed the controller itself. m_chooser is passed without being moved, because both
// sections need it, and so does the page when it is built again.
QWidget* SwitcherSettingsView::buildApplications() {
    QVBoxLayout* column = nullptr;
    QWidget* form = newForm(column);
    column->addWidget(
        new SwitcherApplicationRuleSection(m_controller, SwitcherApplicationRuleSection::Rule::exclude, m_chooser));
    column->addWidget(new SwitcherApplicationRuleSection(m_controller, SwitcherApplicationRuleSection::Rule::hidePreview,
                                                         m_chooser));
    return form;
}

// Brings the whole view in line with the controller: first the current page's controls, then the
// message, then the banner. It reads everything afresh and keeps no record of what changed, so
// calling it more than once for the same change is harmless.
void SwitcherSettingsView::sync() {
    for (const auto& apply : m_syncs)
        apply();
    if (m_messageSection) {
        // An absent message hides the section, whereas a message that is present but empty would
        // still show it. The text is cleared along with the section, so no old message remains
        // behind it.
        const std::optional<QString>& message = m_controller.message();
        m_messageText->setText(message.value_or(QString()));
        m_messageSection->setVisible(message.has_value());
    }
    syncBanner();
}

void SwitcherSettingsView::syncBanner() {
    // A conflict on either of the two shortcuts is enough to show the banner.
    const bool conflict = m_controller.registrationState() == GlobalHotKeyRegistrationState::conflict ||
                          m_controller.currentAppRegistrationState() == GlobalHotKeyRegistrationState::conflict;
    m_banner->setVisible(conflict);
    // Review Shortcuts leads to the keyboard page, so it is left out when that page is already
    // open. setPage ends in a sync, which keeps this right after a change of page.
    m_review->setVisible(m_page != SwitcherSettingsPage::keyboard);
}

void SwitcherSettingsView::refresh() {
    m_controller.refreshApplications();
    checkScreenAccessAgain();
}

// The host refreshes the window permission before the shortcuts are applied again, so that the new
// attempt comes after the refresh. Without a host the shortcuts are still applied.
void SwitcherSettingsView::checkShortcutsAgain() {
    if (SwitcherHost* host = m_controller.host())
        host->refreshWindowPermission();
    m_controller.applyShortcuts(true);
}

void SwitcherSettingsView::checkScreenAccessAgain() {
    // Nothing to grant on X11: access is whether window pictures can be taken at all.
    m_controller.requestScreenAccess();
}

// Refreshes each time the view is shown, not just the first time. Qt also sends this event when a
// minimised window is restored, so refresh must bear being repeated.
void SwitcherSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// isHidden reports what syncBanner last set, even while the view itself is not on screen.
// isVisible would be false then.
bool SwitcherSettingsView::showsBanner() const {
    return !m_banner->isHidden();
}

// Searches the current form by object name, so the result depends on the page: control("Include
// dialogs") finds its switch while the Windows page is open. The banner's buttons lie outside the
// form and are not found.
QWidget* SwitcherSettingsView::control(const QString& label) const {
    return m_form ? m_form->findChild<QWidget*>(label) : nullptr;
}

QStringList SwitcherSettingsView::formTexts() const {
    QStringList texts;
    if (!m_form)
        return texts;
    // Captions hidden by a sync are left out, such as the hint about enabling the switcher while
    // it is on.
    for (const KitText* text : m_form->findChildren<KitText*>(formTextName)) {
        if (!text->isHidden())
            texts.append(text->text());
    }
    return texts;
}

// No message gives an empty optional, which a caller can tell from a message with empty text.
std::optional<QString> SwitcherSettingsView::shownMessage() const {
    if (!m_messageSection || m_messageSection->isHidden())
        return std::nullopt;
    return m_messageText->text();
}

// Gives null unless the Applications page is open, since that is the page whose builder creates
// these sections. The two there are told apart by their rule.
SwitcherApplicationRuleSection* SwitcherSettingsView::ruleSection(SwitcherApplicationRuleSection::Rule rule) const {
    if (!m_form)
        return nullptr;
    for (SwitcherApplicationRuleSection* section : m_form->findChildren<SwitcherApplicationRuleSection*>()) {
        if (section->rule() == rule)
            return section;
    }
    return nullptr;
}

} // namespace talvorn
