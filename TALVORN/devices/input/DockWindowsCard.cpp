/*
 * Builds the settings card for dock previews, the dock click action and the applications that quit
 * with their last window. Each control copies the controller's preferences, changes one field and
 * hands the whole set back through update(). In the other direction, the controller's signals call
 * refresh(), which sets the controls and texts from the current preferences. The card thus keeps
 * no settings of its own, and the controller stays the one source for what is displayed.
 */
#include "TALVORN/devices/input/DockWindowsCard.h"

#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// A label's position is the numeric value of its DockClickAction: the picker's handler casts the
// index to the enum and refresh() casts it back. Reordering the labels would change what a choice
// means, and a further one also needs a higher limit in that handler.
const QStringList clickLabels{QStringLiteral("Nothing"), QStringLiteral("Hide the app"),
                              QStringLiteral("Minimize its windows")};

} // namespace

// Lays out the rows, connects the controls to the controller and fills in the current values. The
// add menu is created once as a child of the card and refilled by fillAddMenu() each time it is
// opened.
DockWindowsCard::DockWindowsCard(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_addMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("DockWindowsCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16, this);
    outer->addWidget(card);
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(0);
    m_previews = V3OptionRow::withSwitch(
        QStringLiteral("Window previews in the dock"),
        QStringLiteral("Rest the pointer on an app's icon in the dock or taskbar to see its windows."), false, this);
    m_click = new KitPicker(clickLabels);
    m_click->setAccessibleName(QStringLiteral("Clicking the icon of the app in front"));
    auto* clickRow = new V3OptionRow(QStringLiteral("Clicking the icon of the app in front"),
                                     QStringLiteral("What a click on the dock icon of the app you're using does. Hiding "
                                                    "minimizes all of its windows."),
                                     m_click, this);
    auto* quitRow = new QWidget(this);
    auto* quitLayout = new QHBoxLayout(quitRow);
    quitLayout->setContentsMargins(0, 10, 0, 10);
    auto* quitTexts = new QVBoxLayout;
    quitTexts->setSpacing(1);
    quitTexts->addWidget(new KitText(QStringLiteral("Quit when the last window closes"), V3Palette::body(),
                                     KitSystemColors::label(), quitRow));
    m_quitList = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), quitRow);
    m_quitList->setMaxLines(0);
    quitTexts->addWidget(m_quitList);
    // The stretch gives the texts the spare width, which keeps the two buttons at the right end of
    // the row.
    quitLayout->addLayout(quitTexts, 1);
    m_addApp = new V2Button(QStringLiteral("Add App"), QStringLiteral("plus"), V2Button::Role::normal,
                            KitSystemColors::accent(), quitRow);
    m_clear = new V2Button(QStringLiteral("Clear"), std::nullopt, V2Button::Role::normal, KitSystemColors::accent(),
                           quitRow);
    quitLayout->addWidget(m_addApp, 0, Qt::AlignVCenter);
    quitLayout->addWidget(m_clear, 0, Qt::AlignVCenter);
    m_notice = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
    m_notice->setMaxLines(0);

    layout->addWidget(m_previews);
    layout->addWidget(new KitDivider(this));
    layout->addWidget(clickRow);
    layout->addWidget(new KitDivider(this));
    layout->addWidget(quitRow);
    layout->addWidget(m_notice);

    // This names the controller itself rather than a local object, so the handlers below may
    // capture it by reference and still use it after the constructor returns. The controller has
    // to outlive the card.
    InputTweaksController& input = m_deps.input;
    connect(m_previews, &V3OptionRow::toggled, this, [&input](bool on) {
        // Works on a copy of the current preferences, so the other settings go back unchanged with
        // the new one.
        InputTweaksPreferences preferences = input.preferences();
        preferences.dockPreviews = on;
        input.update(preferences);
    });
    connect(m_click, &KitPicker::activated, this, [&input](int index) {
        InputTweaksPreferences preferences = input.preferences();
        // Limits the index to the three labels before the cast: -1 becomes 0 and 5 becomes 2.
        preferences.dockClick = DockClickAction(std::clamp(index, 0, 2));
        input.update(preferences);
    });
    // The menu is filled at the click, so it lists what is running at that moment, and opens at
    // the button's lower left corner.
    connect(m_addApp, &V2Button::clicked, this,
            [this] { fillAddMenu()->popup(m_addApp->mapToGlobal(QPoint(0, m_addApp->height()))); });
    connect(m_clear, &V2Button::clicked, this, [&input] {
        InputTweaksPreferences preferences = input.preferences();
        preferences.quitOnClose.clear();
        input.update(preferences);
    });
    connect(&input, &InputTweaksController::preferencesChanged, this, &DockWindowsCard::refresh);
    connect(&input, &InputTweaksController::stateChanged, this, &DockWindowsCard::refresh);
    // The signals report later changes; this call gives the controls their first values.
    refresh();
}

// Offers the running applications that are neither chosen already nor on the list of those never
// to quit. Without a source of running applications the list is empty, and the menu holds just the
// disabled line.
QMenu* DockWindowsCard::fillAddMenu() {
    m_addMenu->clear();
    QList<RunningApp> apps = m_deps.runningApplications ? m_deps.runningApplications() : QList<RunningApp>{};
    // Sorts by name with a plain QString comparison, which puts capitals before small letters:
    // "Zed" comes ahead of "alpha".
    std::sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) { return a.second < b.second; });
    const QSet<QString>& chosen = m_deps.input.preferences().quitOnClose;
    for (const auto& [id, name] : std::as_const(apps)) {
        // Chosen ids must match exactly, while the never-quit list ignores case, so an entry
        // "Panel" there also leaves out "panel".
        if (chosen.contains(id) || m_deps.neverQuit.contains(id, Qt::CaseInsensitive))
            continue;
        // The action holds its own copy of the id, since the list is gone by the time it is
        // triggered. It also reads the preferences anew, so changes made while the menu was open
        // aren't overwritten.
        m_addMenu->addAction(name.isEmpty() ? QStringLiteral("App") : name, this, [this, id] {
            InputTweaksPreferences preferences = m_deps.input.preferences();
            preferences.quitOnClose.insert(id);
            m_deps.input.update(preferences);
        });
    }
    // Also reached when applications are running but each was filtered out above; the disabled
    // line keeps the menu from opening empty.
    if (m_addMenu->isEmpty())
        m_addMenu->addAction(QStringLiteral("No other applications are running"))->setEnabled(false);
    return m_addMenu;
}

// Runs for preference changes and for state changes alike, so it sets each control again without
// asking what changed.
void DockWindowsCard::refresh() {
    const InputTweaksPreferences& preferences = m_deps.input.preferences();
    m_previews->setChecked(preferences.dockPreviews);
    m_click->setCurrentIndex(int(preferences.dockClick));
    // In the order of their ids, so that the line reads the same however the names sort.
    QStringList ids(preferences.quitOnClose.begin(), preferences.quitOnClose.end());
    // A QSet has no fixed order, so without sorting the names could change places from one refresh
    // to the next.
    ids.sort();
    QStringList names;
    for (const QString& id : std::as_const(ids))
        names.append(m_deps.applicationName ? m_deps.applicationName(id) : id);
    // With no application chosen, the line explains the feature instead, and the Clear button is
    // hidden because it would have nothing to remove.
    m_quitList->setText(names.isEmpty() ? QStringLiteral("No apps yet. A chosen app quits once its last window closes.")
                                        : names.join(QStringLiteral(", ")));
    m_clear->setVisible(!names.isEmpty());
    const bool dockChosen = preferences.dockPreviews || preferences.dockClick != DockClickAction::off;
    // The dock is asked about just when a feature that needs it is on; otherwise a desktop without
    // a usable dock shows no notice.
    const std::optional<QString> problem = dockChosen && m_deps.dockProblem ? m_deps.dockProblem() : std::nullopt;
    m_notice->setText(problem.value_or(QString()));
    m_notice->setVisible(problem.has_value());
}

} // namespace talvorn
