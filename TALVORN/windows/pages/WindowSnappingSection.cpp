/*
 * Keeps the snapping controls in step with the model and offers to close other programs that snap
 * windows too. A change to a control is written to the model, then refresh() reads all the
 * controls back from it, and model signals lead to the same refresh(). The warning cards follow
 * their own path: rebuildWarnings() recreates them when the list of competing utilities changes.
 * Their Quit button calls quitApplication(), which reads the running processes off the main thread
 * and passes them on to closeWindowsOf().
 */
#include "TALVORN/windows/pages/WindowSnappingSection.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/pages/WindowBehaviorChange.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WindowsPageV2.h"
#include "TALVORN/windows/snapping/SnapZoneMap.h"
#include "platform/instances/RunningApplications.h"
#include "platform/windows/WindowManagerTiling.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// The picker's index is a position in this list, so the order must match modifierLabels(): index 2
// is SnapModifier::option here and "Alt" there. A modifier added to one has to go into the other
// at the same place.
const QList<SnapModifier> modifierOrder{SnapModifier::none, SnapModifier::shift, SnapModifier::option,
                                        SnapModifier::control, SnapModifier::command};

QString modifierHint(SnapModifier modifier) {
    return modifier == SnapModifier::none
               ? QStringLiteral("Any drag near an edge shows where the window would go.")
               : QStringLiteral("Hold the key while dragging. Without it, windows move as usual.");
}

// The name the warning card shows for a running application.
QString shownName(const platform::RunningApplication& application) {
    if (!application.name.isEmpty())
        return application.name;
    // An application that reports no name gets the one the model knows it by as a competing
    // utility. If the model knows none, the result is an empty string.
    return WindowManagementModel::competingWindowUtilityName(application).value_or(QString());
}

// Asks every window of this user's applications named `name` to close, as its close button would. A
// process number read with the running set may have passed to a newer process since: a window is
// asked only while its process is still the one that was read, started at the same moment.
void closeWindowsOf(platform::WindowSystem& system, const QList<platform::RunningApplication>& running,
                    const QString& name) {
    const qint64 own = QCoreApplication::applicationPid();
    // Start time by process number. One name can belong to several processes, so all the matching
    // ones are collected, each with the start time it was read with.
    QHash<qint64, std::optional<QDateTime>> launched;
    for (const platform::RunningApplication& application : running) {
        // A matching name is not enough: this program itself, entries already marked as terminated
        // and process numbers of 0 or below are left out.
        if (application.pid > 0 && application.pid != own && !application.terminated &&
            shownName(application) == name)
            launched.insert(application.pid, application.launchDate);
    }
    // With no matching process there is no need to ask the window system for its windows.
    if (launched.isEmpty())
        return;
    const auto windows = system.visibleWindows();
    if (!windows)
        return;
    for (const platform::WindowDescription& window : *windows) {
        const auto read = launched.constFind(window.pid);
        if (read == launched.constEnd())
            continue;
        const std::optional<platform::ProcessState> now = system.process(window.pid);
        // Any doubt means the window is left alone. If process 4100 was read as started at 10:00
        // and 4100 now says 10:05, it is a different program. A start time missing on either side
        // also skips the window, since a known time never equals an empty one.
        if (!now || now->terminated || !now->launchDate || now->launchDate != *read)
            continue;
        // A refusal shows nowhere: the card stays while the application runs.
        (void)system.close(window.id);
    }
}

} // namespace

WindowSnappingSection::WindowSnappingSection(const WindowPageDependencies& dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_model(dependencies.model) {
    setObjectName(QStringLiteral("windowSnappingSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* card = new V3Card(16);
    m_snapping = V3OptionRow::withSwitch(QStringLiteral("Snap windows at the screen's edges"), status(m_model),
                                         m_model.isEdgeSnappingEnabled());
    m_modifier = new KitPicker(modifierLabels());
    m_modifier->setAccessibleName(QStringLiteral("Start snapping"));
    // This hint, the switch states of the next two rows and the map's first value are only
    // starting values. The refresh() at the end of the constructor replaces them with the model's.
    m_modifierRow = new V3OptionRow(QStringLiteral("Start snapping"), modifierHint(SnapModifier::none), m_modifier);
    m_bottomThirds = V3OptionRow::withSwitch(QStringLiteral("Bottom edge makes thirds"),
                                             QStringLiteral("Left, middle or right third, by where you point."), false);
    m_restoreSize = V3OptionRow::withSwitch(QStringLiteral("Earlier size when dragged away"),
                                            QStringLiteral("A snapped window dragged off its place gets its old size back."),
                                            true);
    m_map = new SnapZoneMap(false, WindowsPageV2::pageTint().light);
    m_map->setContentsMargins(0, 8, 0, 0);
    card->addContent(m_snapping);
    card->addContent(new KitDivider);
    card->addContent(m_modifierRow);
    card->addContent(new KitDivider);
    card->addContent(m_bottomThirds);
    card->addContent(new KitDivider);
    card->addContent(m_restoreSize);
    card->addContent(new KitDivider);
    card->addContent(m_map);
    column->addWidget(card);
    // The cards get a layout of their own below the controls, so rebuildWarnings() can add and
    // drop them without touching the card above.
    m_warningLayout = new QVBoxLayout;
    m_warningLayout->setSpacing(12);
    column->addLayout(m_warningLayout);

    // Shared by the three simple controls: copy the settings, let edit alter one field, apply the
    // whole copy. The refresh() afterwards shows what the model holds, whether or not it took the
    // change. The lambda captures nothing but this, so the handlers can keep copies of it after
    // the constructor returns.
    auto change = [this](auto edit) {
        WindowManagementPreferences behavior = m_model.windowBehavior();
        edit(behavior);
        WindowBehaviorChange::apply(m_model, behavior);
        refresh();
    };
    connect(m_snapping, &V3OptionRow::toggled, this, &WindowSnappingSection::setSnappingEnabled);
    connect(m_bottomThirds, &V3OptionRow::toggled, this,
            [change](bool on) { change([on](WindowManagementPreferences& b) { b.bottomEdgeThirds = on; }); });
    connect(m_restoreSize, &V3OptionRow::toggled, this,
            [change](bool on) { change([on](WindowManagementPreferences& b) { b.restoresSizeOnDrag = on; }); });
    connect(m_modifier, &KitPicker::activated, this, [change](int index) {
        // An index outside the list, such as -1 for no choice, changes nothing.
        if (index >= 0 && index < modifierOrder.size())
            change([index](WindowManagementPreferences& b) { b.snapModifier = modifierOrder[index]; });
    });
    // Module states are among these signals because status() words its text by the windows
    // module's permission, which can change without any setting being touched.
    for (auto changed : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::windowBehaviorChanged, &WindowManagementModel::isEdgeSnappingEnabledChanged,
                         &WindowManagementModel::moduleStatesChanged})
        connect(&m_model, changed, this, &WindowSnappingSection::refresh);
    connect(&m_model, &WindowManagementModel::competingWindowUtilitiesChanged, this, &WindowSnappingSection::rebuildWarnings);
    refresh();
    rebuildWarnings();
}

const QStringList& WindowSnappingSection::modifierLabels() {
    static const QStringList labels{QStringLiteral("Just drag"), QStringLiteral("Shift"), QStringLiteral("Alt"),
                                    QStringLiteral("Ctrl"), QStringLiteral("Super")};
    return labels;
}

QString WindowSnappingSection::status(const WindowManagementModel& model) {
    // The cases are tested in order. Off gives the instruction, whatever the permission is. On
    // gives "On." only if the windows module is enabled and its permission granted. Anything less,
    // including a module state that is not known, gives the waiting text.
    if (!model.isEdgeSnappingEnabled())
        return QStringLiteral("Drag a window by its title bar to an edge or a corner.");
    const std::optional<ModuleState> state = model.moduleState(TalvornModule::windows);
    if (state && state->isEnabled && state->permission == ModulePermissionState::granted)
        return QStringLiteral("On. Drag a window to an edge or a corner.");
    return QStringLiteral("Waiting for window access.");
}

void WindowSnappingSection::setSnappingEnabled(bool enabled) {
    // Applies only on the way from off to on. A call with true while snapping is already on leaves
    // Shift alone, so a user can choose Shift afterwards and keep it until the next time snapping
    // is switched on. Other keys are kept. The key is changed before snapping is enabled, so that
    // snapping does not begin with the old one.
    if (enabled && !m_model.isEdgeSnappingEnabled() && m_model.windowBehavior().snapModifier == SnapModifier::shift) {
        WindowManagementPreferences behavior = m_model.windowBehavior();
        behavior.snapModifier = SnapModifier::none;
        WindowBehaviorChange::apply(m_model, behavior);
    }
    m_model.setEdgeSnappingEnabled(enabled);
    refresh();
}

void WindowSnappingSection::refresh() {
    const WindowManagementPreferences& behavior = m_model.windowBehavior();
    m_snapping->setChecked(m_model.isEdgeSnappingEnabled());
    m_snapping->hintText()->setText(status(m_model));
    {
        // Moving the picker from code must not count as a choice by the user, so its signals are
        // held back until the end of this block.
        const QSignalBlocker quiet(m_modifier);
        m_modifier->setCurrentIndex(int(modifierOrder.indexOf(behavior.snapModifier)));
    }
    m_modifierRow->hintText()->setText(modifierHint(behavior.snapModifier));
    m_bottomThirds->setChecked(behavior.bottomEdgeThirds);
    // This preference can be unset, and unset counts as on.
    m_restoreSize->setChecked(behavior.restoresSizeOnDrag.value_or(true));
    m_map->setBottomThirds(behavior.bottomEdgeThirds);
}

void WindowSnappingSection::rebuildWarnings() {
    for (QWidget* each : std::as_const(m_warnings))
        discardLater(each);
    // Cleared at once, so warnings() lists only the cards made below and not the ones waiting to
    // be discarded.
    m_warnings.clear();
    for (const QString& name : m_model.competingWindowUtilities()) {
        auto* card = new V3Card(16);
        card->setObjectName(QStringLiteral("competingUtility"));
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* symbol = new QLabel;
        symbol->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning")).pixmap(20, 20));
        symbol->setFixedWidth(36);
        line->addWidget(symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(name + QStringLiteral(" is also running"));
        // Keeps a name that contains markup characters from turning the title into rich text.
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        texts->addWidget(title);
        // The window manager's own snapping cannot be quit, only switched off in its settings.
        const bool windowManager = platform::WindowManagerTiling::isWindowManagerTiling(name);
        texts->addWidget(WindowPageText::caption(
            windowManager
                ? QStringLiteral("The window manager snaps windows dragged to an edge too, so both would move the "
                                 "same window. Turn it off in the desktop's window settings to let TALVORN snap.")
                : QStringLiteral("It snaps windows too, so both would move the same window. Quit it to let TALVORN "
                                 "snap, and turn off its opening at login in its own settings.")));
        line->addLayout(texts, 1);
        // The window manager's card is finished here without a Quit button. Its text sends the
        // user to the desktop's settings instead.
        if (windowManager) {
            card->addContent(row);
            m_warningLayout->addWidget(card);
            m_warnings.append(card);
            continue;
        }
        auto* quit = new V2Button(QStringLiteral("Quit ") + name, std::nullopt, V2Button::Role::normal,
                                  KitSystemColors::accent());
        // The name is copied into the handler, since the loop's reference is gone by the time of a
        // click. Nothing here waits for the future that comes back.
        connect(quit, &QAbstractButton::clicked, this, [this, name] { quitApplication(name); });
        line->addWidget(quit);
        card->addContent(row);
        m_warningLayout->addWidget(card);
        m_warnings.append(card);
    }
}

QFuture<void> WindowSnappingSection::quitApplication(const QString& name) {
    // Both pointers are copied into locals and the lambdas capture those, not this. The section
    // may be destroyed while the processes are being read, but the two objects must outlive the
    // work.
    const platform::RunningApplications* applications = m_dependencies.runningApplications;
    platform::WindowSystem* system = m_dependencies.windowSystem;
    // Without either one nothing can be closed. The future is then already finished, so a caller
    // can wait on the result in every case.
    if (!applications || !system)
        return QtFuture::makeReadyFuture();
    // Reading the running set reads a file of every process: not on the main thread.
    return thenQueued(QtConcurrent::run([applications] { return applications->all(); }), qApp,
                      [system, name](const QList<platform::RunningApplication>& running) {
                          closeWindowsOf(*system, running, name);
                      });
}

} // namespace talvorn
