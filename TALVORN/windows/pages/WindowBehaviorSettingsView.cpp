/*
 * Builds four stacked pages of window settings and keeps their controls in step with the model. An
 * edit on the snapping or apps page copies the model's current preferences, changes one field,
 * offers the copy to the model and then calls refresh, so after an accepted or a refused change
 * the controls show what the model holds. The model's signals lead to the same refresh when
 * something else changes the settings. A page's number serves the picker, the stack and the stored
 * names alike, so all of them must keep the order of the Page enum.
 */
#include "TALVORN/windows/pages/WindowBehaviorSettingsView.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/inventory/ApplicationExclusionsView.h"
#include "TALVORN/windows/pages/WindowBehaviorChange.h"
#include "TALVORN/windows/pages/WindowConfigurationControls.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WindowRegionsPage.h"
#include "platform/defaults/Defaults.h"

#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// Indexed by Page and written to the defaults, so these are stored names, not labels: the page
// labelled "Apps" is stored as "Applications". Renaming an entry would send users who had that
// page stored back to the first one.
const QStringList rawValues{QStringLiteral("Layout"), QStringLiteral("Regions"), QStringLiteral("Applications"),
                            QStringLiteral("Configuration")};
// Runs parallel to modifierLabels: row 1 shows "Alt" and writes SnapModifier::option. An entry
// added or moved in one list must be added or moved in the other.
const QList<SnapModifier> modifierOrder{SnapModifier::shift, SnapModifier::option, SnapModifier::control,
                                        SnapModifier::command, SnapModifier::none};

QSlider* pointSlider(int minimum, int maximum, const QString& name) {
    auto* slider = new QSlider(Qt::Horizontal);
    // QSlider clamps what it is given to this range, so a range narrower than the values the model
    // accepts would show some of them wrongly.
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setFixedWidth(180);
    slider->setAccessibleName(name);
    return slider;
}

} // namespace

WindowBehaviorSettingsView::WindowBehaviorSettingsView(const WindowPageDependencies& dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_model(dependencies.model) {
    setObjectName(QStringLiteral("windowBehaviorSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_picker = new KitSegmentedControl(
        {QStringLiteral("Snapping"), QStringLiteral("Regions"), QStringLiteral("Apps"), QStringLiteral("Other Computer")});
    m_picker->setAccessibleName(QStringLiteral("Show"));
    column->addWidget(m_picker, 0, Qt::AlignLeft);
    m_refusalLabel = WindowPageText::secondary(QString());
    m_refusalLabel->setObjectName(QStringLiteral("refusal"));
    m_refusalLabel->hide();
    column->addWidget(m_refusalLabel);

    m_pages = new QStackedWidget;
    // Added in the order of Page, since setPage uses the enum's value as the stack index.
    m_pages->addWidget(buildLayoutPage());
    // A refusal on the regions page comes back through this callback and appears in the label
    // above the pages.
    m_regions = new WindowRegionsPage(m_model, [this](std::optional<QString> refusal) { showRefusal(refusal); });
    m_pages->addWidget(m_regions);
    m_pages->addWidget(buildApplicationsPage());
    m_pages->addWidget(buildConfigurationPage());
    column->addWidget(m_pages);
    column->addStretch(1);

    // The clamp keeps the cast within the enum: an index of -1 gives the first page.
    connect(m_picker, &KitSegmentedControl::currentIndexChanged, this,
            [this](int index) { setPage(Page(std::clamp(index, 0, 3))); });
    // The status note depends on the snapping switch and the module states as well as on the
    // preferences, so all three signals lead to the one refresh.
    for (auto changed : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::windowBehaviorChanged, &WindowManagementModel::isEdgeSnappingEnabledChanged,
                         &WindowManagementModel::moduleStatesChanged})
        connect(&m_model, changed, this, &WindowBehaviorSettingsView::refresh);
    // Comes after the picker and the stack are filled, because setPage moves both. With nothing
    // stored, the layout page is already current and nothing is written to the defaults.
    setPage(pageFromRaw(m_dependencies.defaults.string(pageKey)));
    refresh();
}

WindowBehaviorSettingsView::Page WindowBehaviorSettingsView::pageFromRaw(const std::optional<QString>& raw) {
    // A missing value and an unknown name both become -1, so the cast below sees only 0 to 3;
    // "Regions" gives 1.
    const qsizetype index = raw ? rawValues.indexOf(*raw) : -1;
    return index < 0 ? Page::layout : Page(index);
}

QString WindowBehaviorSettingsView::rawValue(Page page) {
    return rawValues[int(page)];
}

const QStringList& WindowBehaviorSettingsView::modifierLabels() {
    // The keys as Linux desktops name them: option is Alt, command is Super.
    static const QStringList labels{QStringLiteral("Shift"), QStringLiteral("Alt"), QStringLiteral("Ctrl"),
                                    QStringLiteral("Super"), QStringLiteral("Just drag")};
    return labels;
}

void WindowBehaviorSettingsView::setPage(Page page) {
    // Asking for the page already shown writes nothing to the defaults.
    if (page != m_page || m_pages->currentIndex() != int(page)) {
        m_page = page;
        m_pages->setCurrentIndex(int(page));
        m_dependencies.defaults.setValue(pageKey, rawValue(page));
    }
    if (m_picker->currentIndex() != int(page)) {
        // Without the blocker, moving the picker would call setPage again through
        // currentIndexChanged. After a click the picker already has the right index and this step
        // is skipped.
        const QSignalBlocker quiet(m_picker);
        m_picker->setCurrentIndex(int(page));
    }
}

QString WindowBehaviorSettingsView::pointsHint(double value) {
    // Linux desktops give lengths on screen in pixels.
    return QStringLiteral("%1 px").arg(qint64(std::trunc(value)));
}

QString WindowBehaviorSettingsView::snappingStatus(const WindowManagementModel& model) {
    // The conditions are tested in the order a user would clear them, and the first that fails is
    // named: with snapping on, the module off and the permission missing, the note asks for the
    // module.
    if (!model.isEdgeSnappingEnabled())
        return QStringLiteral("Snapping is off.");
    const std::optional<ModuleState> state = model.moduleState(TalvornModule::windows);
    if (!state || !state->isEnabled)
        return QStringLiteral("Turn on Windows to snap by dragging.");
    if (state->permission != ModulePermissionState::granted)
        return QStringLiteral("Allow window access to snap by dragging.");
    // Snapping runs while it is on, permitted and its module is on.
    return QStringLiteral("Ready: drag a window to an edge.");
}

QWidget* WindowBehaviorSettingsView::buildLayoutPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    // Shared by every control on this page; `edit` sets one field. The preferences are copied
    // afresh at each call, so an edit keeps what has changed in the other fields since the page
    // was built. The lambda is copied into the connections and used after this method returns, so
    // it must not capture locals by reference.
    auto change = [this](auto edit) {
        WindowManagementPreferences behavior = m_model.windowBehavior();
        edit(behavior);
        showRefusal(WindowBehaviorChange::apply(m_model, behavior));
        refresh();
    };

    auto* arranging = new V3OptionGroup(QStringLiteral("Arranging"), std::nullopt);
    // The values given to the rows here, such as 0 px and 20 px, are provisional: the
    // constructor's refresh replaces them with the stored ones.
    m_hints = V3OptionRow::withSwitch(QStringLiteral("Shortcut hints"),
                                      QStringLiteral("Hold the shortcut keys a moment and every arrangement shows with its key."),
                                      true);
    m_gap = pointSlider(0, 64, QStringLiteral("Space between windows"));
    m_gapRow = new V3OptionRow(QStringLiteral("Space between windows"), pointsHint(0), m_gap);
    m_cycles = V3OptionRow::withSwitch(QStringLiteral("Press again to change the size"),
                                       QStringLiteral("A half becomes two thirds, then one third."), false);
    arranging->addContent(m_hints);
    arranging->addContent(new KitDivider);
    arranging->addContent(m_gapRow);
    arranging->addContent(new KitDivider);
    arranging->addContent(m_cycles);
    column->addWidget(arranging);

    m_snapping = new V3OptionGroup(QStringLiteral("Snapping by dragging"), snappingStatus(m_model));
    m_modifier = new KitPicker(modifierLabels());
    m_modifier->setAccessibleName(QStringLiteral("Hold while dragging"));
    m_threshold = pointSlider(4, 64, QStringLiteral("How close to the edge"));
    m_thresholdRow = new V3OptionRow(QStringLiteral("How close to the edge"), pointsHint(20), m_threshold);
    m_bottomThirds = V3OptionRow::withSwitch(QStringLiteral("Bottom edge makes thirds"), std::nullopt, false);
    m_regionSnap = V3OptionRow::withSwitch(QStringLiteral("Snap into your regions"),
                                           QStringLiteral("Dragging into a saved region snaps the window there."), false);
    m_snapping->addContent(new V3OptionRow(QStringLiteral("Hold while dragging"), std::nullopt, m_modifier));
    m_snapping->addContent(new KitDivider);
    m_snapping->addContent(m_thresholdRow);
    m_snapping->addContent(new KitDivider);
    m_snapping->addContent(m_bottomThirds);
    m_snapping->addContent(new KitDivider);
    m_snapping->addContent(m_regionSnap);
    column->addWidget(m_snapping);
    column->addWidget(WindowPageText::caption(
        QStringLiteral("Snapping itself turns on and off on the Windows page. If the desktop or another app also tiles "
                       "windows at the screen edges, turn its tiling off so they don't both move the window.")));

    // The controls are connected only after their ranges are set. The threshold slider jumps from
    // 0 to its minimum of 4 when it gets its range, and that must not count as an edit.
    connect(m_hints, &V3OptionRow::toggled, this,
            [change](bool on) { change([on](WindowManagementPreferences& b) { b.showsShortcutHints = on; }); });
    connect(m_cycles, &V3OptionRow::toggled, this,
            [change](bool on) { change([on](WindowManagementPreferences& b) { b.cyclesRepeatedHalves = on; }); });
    connect(m_bottomThirds, &V3OptionRow::toggled, this,
            [change](bool on) { change([on](WindowManagementPreferences& b) { b.bottomEdgeThirds = on; }); });
    connect(m_regionSnap, &V3OptionRow::toggled, this,
            [change](bool on) { change([on](WindowManagementPreferences& b) { b.snapToCustomRegions = on; }); });
    // Fires at each step of a drag, so each step is offered to the model. Moving from 12 to 13
    // offers a copy with a gap of 13; if that is refused, refresh puts the slider back to 12.
    connect(m_gap, &QSlider::valueChanged, this,
            [change](int value) { change([value](WindowManagementPreferences& b) { b.gap = value; }); });
    connect(m_threshold, &QSlider::valueChanged, this,
            [change](int value) { change([value](WindowManagementPreferences& b) { b.snapThreshold = value; }); });
    connect(m_modifier, &KitPicker::activated, this, [change](int index) {
        // The index picks from modifierOrder, so one outside the list is ignored; 3 writes
        // SnapModifier::command.
        if (index >= 0 && index < modifierOrder.size())
            change([index](WindowManagementPreferences& b) { b.snapModifier = modifierOrder[index]; });
    });
    return page;
}

QWidget* WindowBehaviorSettingsView::buildApplicationsPage() {
    auto* group = new V3OptionGroup(QStringLiteral("Leave these apps alone"),
                                    QStringLiteral("TALVORN doesn't move or snap their windows, and window keys pause "
                                                   "while one of them is in front."));
    // May be null, in which case the list of running applications is empty. The pointer itself is
    // captured, so the object behind it must stay alive while the exclusions view can ask for the
    // list.
    platform::RunningApplications* running = m_dependencies.runningApplications;
    // The view reports the whole set of excluded applications, not the one that changed, so the
    // set replaces the stored one while the other fields come from a fresh copy.
    m_exclusions = new ApplicationExclusionsView(
        m_model.windowBehavior().excludedBundleIDs,
        [this](const QSet<QString>& excluded) {
            WindowManagementPreferences behavior = m_model.windowBehavior();
            behavior.excludedBundleIDs = excluded;
            showRefusal(WindowBehaviorChange::apply(m_model, behavior));
            refresh();
        },
        [running] { return running ? SwitcherApplication::running(*running) : QList<SwitcherApplication>(); });
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(8);
    column->addWidget(m_exclusions);
    group->addContent(holder);
    return group;
}

QWidget* WindowBehaviorSettingsView::buildConfigurationPage() {
    auto* group = new V3OptionGroup(QStringLiteral("Move window settings to another computer"), std::nullopt);
    m_configuration = new WindowConfigurationControls(m_model);
    group->addContent(m_configuration);
    return group;
}

void WindowBehaviorSettingsView::showRefusal(std::optional<QString> refusal) {
    // Passing none clears the sentence, which is how an applied change removes the refusal of an
    // earlier one.
    m_refusal = std::move(refusal);
    m_refusalLabel->setVisible(m_refusal.has_value());
    m_refusalLabel->setText(m_refusal.value_or(QString()));
}

void WindowBehaviorSettingsView::refresh() {
    const WindowManagementPreferences& behavior = m_model.windowBehavior();
    // Two of the preferences may be unset: shortcut hints then count as on, and snapping into
    // regions as off.
    m_hints->setChecked(behavior.showsShortcutHints.value_or(true));
    m_cycles->setChecked(behavior.cyclesRepeatedHalves);
    m_bottomThirds->setChecked(behavior.bottomEdgeThirds);
    m_regionSnap->setChecked(behavior.snapToCustomRegions.value_or(false));
    {
        // setValue emits valueChanged just as a user's drag does. Without the blockers, showing a
        // stored gap of 12.7 could move the slider to 12 and write 12 back to the model, so merely
        // displaying a setting would change it.
        const QSignalBlocker quietGap(m_gap);
        const QSignalBlocker quietThreshold(m_threshold);
        const QSignalBlocker quietModifier(m_modifier);
        m_gap->setValue(int(std::trunc(behavior.gap)));
        m_threshold->setValue(int(std::trunc(behavior.snapThreshold)));
        m_modifier->setCurrentIndex(int(modifierOrder.indexOf(behavior.snapModifier)));
    }
    m_gapRow->hintText()->setText(pointsHint(behavior.gap));
    m_thresholdRow->hintText()->setText(pointsHint(behavior.snapThreshold));
    if (m_snapping->noteText())
        m_snapping->noteText()->setText(snappingStatus(m_model));
    // Compared first, so a refresh caused by another setting leaves the list alone. After an
    // accepted change made in the list itself, the two sets already match.
    if (m_exclusions->excluded() != behavior.excludedBundleIDs)
        m_exclusions->setExcluded(behavior.excludedBundleIDs);
}

} // namespace talvorn
