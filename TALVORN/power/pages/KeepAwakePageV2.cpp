/*
 * Assembles the Keep Awake page as a V3Page scaffold whose content column is filled from the
 * controllers, and opens its editor, rules, options and history in sheets. Signals from the
 * controllers and a timer end in refresh, which refills the column or, when the list of sections
 * has changed, replaces the scaffold. The session editor works on m_draft, which openSessionEditor
 * resets before the sheet opens. The keep-awake, trigger and sleep controllers may each be null,
 * and the parts that need them are then left out. m_controls is the one piece of content carried
 * from one fill to the next.
 */
#include "TALVORN/power/pages/KeepAwakePageV2.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Card.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V2Ring.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/power/keepawake/KeepAwakeSystemHint.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/power/awakerules/AwakeSystemSampler.h"
#include "TALVORN/power/editor/KeepAwakeSessionEditor.h"
#include "TALVORN/power/editor/KeepAwakeTargetOptions.h"
#include "TALVORN/power/keepawake/AwakeApplications.h"
#include "TALVORN/power/keepawake/AwakeProcessReader.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/pages/KeepAwakeOptions.h"
#include "TALVORN/power/pages/KeepAwakeControls.h"
#include "TALVORN/power/pages/KeepAwakeSessionsView.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "TALVORN/power/pages/SleepSummary.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitor.h"
#include "TALVORN/power/ruleviews/KeepAwakeRulesView.h"
#include "TALVORN/power/sleep/SleepHistoryView.h"
#include "platform/defaults/Defaults.h"
#include "platform/instances/RunningApplications.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// Callers add their rows through layout(), and fillContent casts that layout to QVBoxLayout, so
// the type made here must stay a vertical box.
QWidget* column(int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

// The order matters: the session count is taken before any changed signal is followed, and the
// scaffold is built before showSection and openSessionEditor, which put sheets on it.
KeepAwakePageV2::KeepAwakePageV2(const PowerPageDependencies& dependencies, QWidget* parent)
    : QWidget(parent),
      m_dependencies(dependencies),
      m_router(dependencies.navigation),
      m_awake(dependencies.keepAwake),
      m_triggers(dependencies.keepAwakeTriggers),
      m_sleep(dependencies.sleepDiagnostics) {
    setObjectName(QStringLiteral("keepAwakePage"));
    m_draft = KeepAwakeSessionDraft::fresh(now());
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    if (m_awake) {
        // Sessions already running when the page is made must not look newly started to
        // awakeChanged, which compares against this count.
        m_activeCount = m_awake->sessions().size();
        connect(m_awake, &KeepAwakeController::changed, this, &KeepAwakePageV2::awakeChanged);
    }
    if (m_triggers)
        connect(m_triggers, &KeepAwakeTriggerController::changed, this, &KeepAwakePageV2::refresh);
    connect(&m_router, &Navigation::sectionChanged, this, &KeepAwakePageV2::showSection);
    // The editor's list of running applications follows launches and quits.
    if (KeepAwakeTriggerMonitor* monitor = m_dependencies.keepAwakeMonitor)
        connect(monitor, &KeepAwakeTriggerMonitor::applicationsReported, this, [this] {
            // The sheet lives in a window of its own, not under the page.
            if (V3SheetFrame* frame = m_page ? m_page->sheetFrame() : nullptr)
                for (KeepAwakeTargetOptions* options : frame->findChildren<KeepAwakeTargetOptions*>())
                    options->refreshApplications();
        });
    // The hero's time left is drawn again every 30 seconds.
    m_heroTimer.setInterval(30'000);
    // refresh refills the whole column, not just the hero, so the other sections are brought up to
    // date on the same tick.
    connect(&m_heroTimer, &QTimer::timeout, this, &KeepAwakePageV2::refresh);
    m_heroTimer.start();
    buildPage();
    // A section or a session kind may have been asked for before this page existed. Its signal is
    // past, so both are looked up once here.
    showSection();
    if (m_awake && m_awake->requestedSessionKind())
        openSessionEditor(*m_awake->requestedSessionKind());
}

KeepAwakePageV2::~KeepAwakePageV2() = default;

KeepAwakeControls* KeepAwakePageV2::controls() const { return m_controls; }

KeepAwakeSessionsView* KeepAwakePageV2::sessionsView() const { return m_controls ? m_controls->sessionsView() : nullptr; }

// The draft, the hero and the editors take the time from here, so a clock passed in through the
// dependencies governs them together. Without one, the system time is used.
QDateTime KeepAwakePageV2::now() const {
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTime();
}

// Needs m_page, which buildPage sets during construction.
const std::optional<PageSheet>& KeepAwakePageV2::sheet() const {
    return m_page->sheet();
}

void KeepAwakePageV2::setSheet(const std::optional<PageSheet>& sheet) {
    m_page->setSheet(sheet);
}

// Serves two purposes: it is the scaffold's list of sections, and refresh compares it with
// m_builtSections to see whether the scaffold still fits. When the first session starts, "running"
// appears between "stay" and "auto", the lists differ and the page is built again. The ids stay,
// running, auto and history are repeated by the V3Section made for each of them.
QList<V3SectionItem> KeepAwakePageV2::sections() const {
    QList<V3SectionItem> items{{QStringLiteral("stay"), QStringLiteral("Stay awake"), QStringLiteral("moon"), true}};
    if (m_awake && m_awake->hasAnySession())
        items.append({QStringLiteral("running"), QStringLiteral("Running"), QStringLiteral("timer"), true});
    items.append({QStringLiteral("auto"), QStringLiteral("Automatically"), QStringLiteral("bolt.badge.clock"), true});
    if (m_triggers)
        items.append({QStringLiteral("rules"), QStringLiteral("Rules"), QStringLiteral("bolt"), false});
    if (m_sleep)
        items.append({QStringLiteral("history"), QStringLiteral("Sleep history"), QStringLiteral("moon.stars"), true});
    items.append({QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("gearshape"), false});
    return items;
}

void KeepAwakePageV2::buildPage() {
    // Copied before the old scaffold's sheet is closed below, as the new scaffold is to open the
    // same sheet again.
    std::optional<PageSheet> carried = m_page ? m_page->sheet() : std::nullopt;
    if (m_page) {
        // The old scaffold may hold the control whose signal brought us here: it goes on the next turn.
        m_page->setSheet(std::nullopt);
        layout()->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    // Stored together with the scaffold it describes; refresh relies on the two matching.
    m_builtSections = sections();
    m_content = column(V3Page::columnSpacing);
    V3Page::Inputs inputs;
    inputs.destination = {QStringLiteral("keepAwake"), QStringLiteral("Keep Awake"), QStringLiteral("moon.zzz.fill"),
                          std::nullopt};
    inputs.sections = m_builtSections;
    inputs.openSheet = [this](const V3SectionItem& item) {
        setSheet(item.id == rulesSheet.id ? rulesSheet : optionsSheet);
    };
    inputs.content = m_content;
    // Picks the sheet's widget by id. The editor, rules and history branches also require their
    // controller, since each dereferences it. The options come last and take whatever is left, or
    // an empty widget if there is no keep-awake controller.
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        if (sheet.id == newSheet.id && m_awake) {
            auto* editor = new KeepAwakeSessionEditor(KeepAwakeSessionEditor::Inputs{
                *m_awake, m_draft, false, KitSystemColors::accent(), PowerPageColors::strong(),
                [this] {
                    return m_dependencies.runningApplications ? m_dependencies.runningApplications()
                                                              : QList<AwakeApplication>{};
                },
                [this] {
                    return m_dependencies.runningProcesses ? m_dependencies.runningProcesses() : QList<AwakeProcess>{};
                },
                [this] { return now(); }, m_dependencies.userProcesses});
            // The start button's title and whether it can be pressed are derived from m_draft in
            // sheetActions, so an edit to the draft has to have them refreshed.
            connect(editor, &KeepAwakeSessionEditor::draftChanged, this, [this] {
                if (m_page)
                    m_page->refreshSheetActions();
            });
            return editor;
        }
        if (sheet.id == rulesSheet.id && m_triggers) {
            KeepAwakeTriggerMonitor* monitor = m_dependencies.keepAwakeMonitor;
            // Captured by value below, the shared pointer keeps the readings alive for as long as
            // the rules view holds its sources.
            std::shared_ptr<platform::SystemReadings> readings = m_dependencies.systemReadings;
            KeepAwakeRuleSources sources;
            // Without a monitor the rules view gets an empty list of applications.
            sources.runningApplications = [monitor] {
                QList<KeepAwakeRuleApplication> applications;
                if (monitor) {
                    for (const auto& application : monitor->runningApplications())
                        applications.append(application.target);
                }
                return applications;
            };
            sources.makeSampler = [readings]() -> std::shared_ptr<AwakeSystemSampling> {
                return readings ? std::make_shared<AwakeSystemSampler>(readings) : nullptr;
            };
            return new KeepAwakeRulesView(*m_triggers, std::move(sources));
        }
        if (sheet.id == historySheet.id && m_sleep)
            return new SleepHistoryView(*m_sleep);
        if (!m_awake)
            return new QWidget;
        return new KeepAwakeOptions(m_dependencies, *m_awake);
    };
    // Only the new session sheet has actions. Starting takes both a controller that allows it and
    // a draft without a validation message: if canStartSession is true but the draft has a
    // message, the button stays disabled. The time is read afresh on each call, because a draft
    // can stop being valid as time passes.
    inputs.sheetActions = [this](const PageSheet& sheet) -> std::optional<V3SheetActions> {
        if (sheet.id != newSheet.id || !m_awake)
            return std::nullopt;
        return V3SheetActions{std::nullopt, m_draft.startTitle(),
                              m_awake->canStartSession() && !m_draft.validationMessage(now()),
                              [this] { setSheet(std::nullopt); },
                              [this] {
                                  // If the start adds a session at once, awakeChanged may already
                                  // have closed the sheet. The next line closes it in the other
                                  // cases too, such as a start that fails.
                                  m_draft.start(*m_awake);
                                  setSheet(std::nullopt);
                              }};
    };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults, this);
    layout()->addWidget(m_page);
    // Has to run before control returns to the event loop. The old scaffold is only marked for
    // deletion, and fillContent moves m_controls out of it in time; otherwise the card and its
    // draft would go with it.
    fillContent();
    // Restored once the content is in place, so a section coming or going doesn't close the sheet
    // the user has open.
    if (carried)
        m_page->setSheet(carried);
}

// Refilling leaves the scaffold and any open sheet alone, so it is preferred; a new scaffold is
// made only if the sections themselves differ.
void KeepAwakePageV2::refresh() {
    if (sections() != m_builtSections)
        buildPage();
    else
        fillContent();
}

// Runs only on the controller's signal, so m_awake is set. Growth is what counts: going from 1
// session to 2 closes the new session sheet, going from 2 to 1 leaves it open.
void KeepAwakePageV2::awakeChanged() {
    const qsizetype count = m_awake->sessions().size();
    // A session that started while the editor was open closes the editor.
    if (count > m_activeCount && m_page && m_page->sheet() == newSheet)
        setSheet(std::nullopt);
    // Updated before openSessionEditor, which changes the controller and may bring its signal back
    // here; a second pass then sees no growth.
    m_activeCount = count;
    // Comes after the closing above, so a request that arrives along with a new session still ends
    // with the editor open.
    if (const auto kind = m_awake->requestedSessionKind())
        openSessionEditor(*kind);
    refresh();
}

// Empties the column and builds it again from the controllers' present state. The sections hold no
// state that must last, except the card in m_controls, which is rescued first.
void KeepAwakePageV2::fillContent() {
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    if (m_controls) {
        // Taken out of the old section before that goes; dropped with the last session.
        m_controls->hide();
        m_controls->setParent(this);
        if (!m_awake || !m_awake->hasAnySession())
            delete m_controls;
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The click that led here may come from a button inside one of these widgets. Deleting it
        // at once would destroy the sender in the middle of its signal, so deletion waits for the
        // event loop.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    layout->addWidget(hero());
    // The sections below use m_awake without a check. With no controller, the hero alone explains
    // the state.
    if (!m_awake)
        return;
    // A session that could not start says so here, where it was asked for, not only on Home, with the
    // same way forward as Home's strip: what the system needs, and Try Again.
    if (const auto& message = m_awake->message(); message && m_awake->hasFailure()) {
        auto* retry = new KitBorderedButton(QStringLiteral("Try Again"));
        retry->setObjectName(QStringLiteral("tryAgain"));
        connect(retry, &KitBorderedButton::clicked, this,
                [this] { m_dependencies.modules.restartModule(TalvornModule::awake); });
        // An empty hint leaves the message as it is; otherwise the hint follows it after a space.
        const QString hint = keepAwakeSystemHint(*message);
        auto* failure = new DSStatusStrip(DSStatusStrip::Tone::critical,
                                          hint.isEmpty() ? *message : *message + QLatin1Char(' ') + hint, retry);
        failure->setObjectName(QStringLiteral("awakeFailure"));
        layout->addWidget(failure);
    }
    layout->addWidget(staySection());
    if (m_awake->hasAnySession())
        layout->addWidget(runningSection());
    layout->addWidget(automaticSection());
    if (m_sleep)
        layout->addWidget(sleepSection());
    layout->addStretch();
}

// Covers three states in turn: off, on without sessions, and on with at least one. Only the last
// has a ring and buttons.
QWidget* KeepAwakePageV2::hero() {
    if (!m_awake || !m_awake->isEnabled())
        return new V2Hero(QStringLiteral("Keep Awake is off"), QStringLiteral("It's unavailable while TALVORN runs in Safe Mode."),
                          new V2Orb(QStringLiteral("moon.zzz"), false, KitSystemColors::accent()), {});
    const QList<KeepAwakeSession>& sessions = m_awake->sessions();
    if (sessions.isEmpty())
        return new V2Hero(QStringLiteral("Your computer sleeps as usual"), QStringLiteral("Pick how long it should stay awake."),
                          new V2Orb(QStringLiteral("moon.zzz"), false, KitSystemColors::accent()), {});
    const QDateTime moment = now();
    QList<std::optional<QDateTime>> ends;
    // Sessions without an end are passed on as empty entries, not skipped, so the calculation can
    // take them into account. An empty result means no time left can be given: the ring then shows
    // the infinity sign without a caption, and the subtitle says "Until you stop it".
    for (const KeepAwakeSession& session : sessions)
        ends.append(session.endsAt);
    const auto remaining = keepAwakeRemaining(ends, moment);
    const QString display = m_awake->keepsDisplayAwake() ? QStringLiteral("The screen stays on too.")
                                                         : QStringLiteral("The screen can turn off.");
    const KeepAwakeSession* latest = nullptr;
    for (const KeepAwakeSession& session : sessions) {
        // Only a session with an end can become latest, so its endsAt can be dereferenced from
        // here on. Sessions with equal ends leave the first one in place.
        if (session.endsAt && (!latest || *session.endsAt > *latest->endsAt))
            latest = &session;
    }
    QString subtitle = QStringLiteral("Until you stop it. ") + display;
    if (remaining && latest)
        subtitle = QStringLiteral("Until ") + QLocale().toString(latest->endsAt->time(), QLocale::ShortFormat) +
                   QStringLiteral(". ") + display;
    std::optional<double> progress;
    if (remaining && latest) {
        // The ring gets the share of time still left in the session that ends last. Started at
        // 10:00 and ending at 11:00, it has 900 of 3600 seconds left at 10:45, which gives 0.25. A
        // session whose end isn't after its start has no share, and the check also avoids dividing
        // by zero.
        const double total = double(latest->startedAt.msecsTo(*latest->endsAt)) / 1000.0;
        if (total > 0)
            progress = double(moment.msecsTo(*latest->endsAt)) / 1000.0 / total;
    }
    auto* ring = new V2Ring(progress, remaining ? keepAwakeRemainingText(ends, moment) : QStringLiteral("\u221E"),
                            remaining ? std::optional(QStringLiteral("left")) : std::nullopt, PowerPageColors::accent());
    QList<QWidget*> actions;
    // One adjustable session is enough to show the buttons; the click handler then leaves out
    // those that can't be changed.
    const bool canChange = std::any_of(sessions.begin(), sessions.end(), [](const KeepAwakeSession& s) { return s.canChangeTime(); });
    if (canChange) {
        for (const auto& [title, seconds] : {std::pair{QStringLiteral("+15 min"), 900.0}, std::pair{QStringLiteral("+1 hour"), 3600.0}}) {
            auto* button = new V2Button(title, std::nullopt, V2Button::Role::normal, KitSystemColors::accent());
            connect(button, &QAbstractButton::clicked, this, [this, seconds] {
                // The ids are gathered first because changeSessionTime may alter the list while it
                // is being walked. The sessions are read at the time of the click, so one that has
                // ended since the button was made isn't touched.
                QList<QUuid> ids;
                for (const KeepAwakeSession& session : m_awake->sessions()) {
                    if (session.canChangeTime())
                        ids.append(session.id);
                }
                for (const QUuid& id : ids)
                    m_awake->changeSessionTime(id, seconds);
            });
            actions.append(button);
        }
    }
    auto* stop = new V2Button(QStringLiteral("Stop"), QStringLiteral("stop.fill"), V2Button::Role::destructive,
                              KitSystemColors::accent());
    stop->setObjectName(QStringLiteral("stopButton"));
    // Ends the lot, not just the session whose time the ring shows.
    connect(stop, &QAbstractButton::clicked, this, [this] { m_awake->endAllSessions(); });
    actions.append(stop);
    return new V2Hero(QStringLiteral("Your computer stays awake"), subtitle, ring, actions);
}

// Offers the fixed lengths, which start at once, and the conditions, which open the editor for a
// further choice. m_awake must be set. The heading depends on whether a session already exists.
QWidget* KeepAwakePageV2::staySection() {
    auto* body = column(12);
    auto* quick = new QWidget;
    auto* quickGrid = new EqualGrid(140, 12, 6, quick);
    const bool idle = m_awake->sessions().isEmpty();
    // An empty length stands for no end: 900.0 becomes a duration of 900 seconds, while
    // std::nullopt becomes KeepAwakeLength::indefinitely.
    const struct {
        const char* title;
        const char* symbol;
        std::optional<double> seconds;
    } choices[] = {{"15 min", "clock", 900.0}, {"30 min", "clock", 1800.0}, {"1 hour", "clock.fill", 3600.0},
                   {"3 hours", "hourglass", 10'800.0}, {"Until I stop", "infinity", std::nullopt}};
    for (const auto& [title, symbol, seconds] : choices) {
        // Comparing an empty optional with a number gives false, so the tile without a length
        // needs no special case.
        const bool hour = seconds == 3600.0;
        std::optional<KeyboardShortcut> shortcut;
        // Only the tile without a length carries the toggle shortcut; the others pass an empty one
        // to KeyCaps.
        if (!seconds && m_awake->preferences().shortcuts)
            shortcut = m_awake->preferences().shortcuts->toggle;
        // "Most used" is said in words: a filled tile would read as the one already chosen.
        auto* choice = new V2BigChoice(QString::fromLatin1(title), QString::fromLatin1(symbol),
                                       hour ? std::optional(QStringLiteral("Most used")) : std::nullopt, false,
                                       hour ? PowerPageColors::strong() : KitSystemColors::accent(),
                                       KeyCaps::make(shortcut, false));
        choice->setObjectName(QStringLiteral("quick-") + QString::fromLatin1(title));
        const KeepAwakeLength length = seconds ? KeepAwakeLength::duration(*seconds) : KeepAwakeLength::indefinitely();
        connect(choice, &QAbstractButton::clicked, this, [this, length] { startQuickSession(length); });
        quickGrid->addWidget(choice);
    }
    body->layout()->addWidget(quick);
    auto* cards = new QWidget;
    auto* cardGrid = new EqualGrid(200, 12, 6, cards);
    const struct {
        const char* title;
        const char* symbol;
        const char* subtitle;
        KeepAwakeSessionKind kind;
    } conditions[] = {{"Until a time", "clock.badge.checkmark", "Pick when to stop", KeepAwakeSessionKind::until},
                      {"While an app is open", "app.badge", "Pick the app", KeepAwakeSessionKind::application},
                      {"Until a download ends", "arrow.down.circle", "Pick the file", KeepAwakeSessionKind::file},
                      {"While a task runs", "terminal", "Pick the process", KeepAwakeSessionKind::process}};
    for (const auto& [title, symbol, subtitle, kind] : conditions) {
        auto* card = new V2Card(QString::fromLatin1(title), QString::fromLatin1(symbol), QString::fromLatin1(subtitle),
                                KitSystemColors::accent(), std::nullopt);
        const KeepAwakeSessionKind chosen = kind;
        connect(card, &QAbstractButton::clicked, this, [this, chosen] { openSessionEditor(chosen); });
        cardGrid->addWidget(card);
    }
    body->layout()->addWidget(cards);
    auto* section = new V3Section(QStringLiteral("stay"), idle ? QStringLiteral("Stay awake for") : QStringLiteral("Add another"),
                                  body);
    // Disables the tiles and the cards together. The state is read once per fill, so it follows
    // the controller through refresh.
    section->setEnabled(m_awake->canStartSession());
    return section;
}

// The card is made on the first call and reused afterwards, which keeps its draft and editor
// through refills. The switch below it is new each time and starts from the stored preference.
QWidget* KeepAwakePageV2::runningSection() {
    auto* body = column(8);
    // The module's own card: the sessions, what the controller says of them and an editor to start
    // another, on a draft of the card's own.
    if (!m_controls)
        m_controls = new KeepAwakeControls(KeepAwakeControls::Inputs{
            *m_awake,
            [this] {
                return m_dependencies.runningApplications ? m_dependencies.runningApplications() : QList<AwakeApplication>{};
            },
            [this] { return m_dependencies.runningProcesses ? m_dependencies.runningProcesses() : QList<AwakeProcess>{}; },
            [this] { return now(); }});
    body->layout()->addWidget(m_controls);
    // fillContent hid the card explicitly, and Qt doesn't show such a widget again along with its
    // parent.
    m_controls->show();
    // The switch says the opposite of the preference: it is on when keepDisplayAwake is false. The
    // handler turns the value round again for the sessions.
    auto* screen = new V2SwitchRow(QStringLiteral("Let the screen turn off"), QStringLiteral("Your computer stays awake either way."),
                                   QStringLiteral("sun.max"), !m_awake->preferences().keepDisplayAwake);
    connect(screen, &V2SwitchRow::toggled, this, [this](bool allows) {
        // This sets the preference; the loop below then applies the choice to the sessions that
        // already exist. As with the time buttons, ids are collected before anything is changed.
        m_awake->setAllowsDisplaySleep(allows);
        QList<QUuid> ids;
        for (const KeepAwakeSession& session : m_awake->sessions())
            ids.append(session.id);
        for (const QUuid& id : ids)
            m_awake->setKeepsDisplayAwake(!allows, id);
    });
    body->layout()->addWidget(screen);
    return new V3Section(QStringLiteral("running"), QStringLiteral("Running"), body);
}

// Without a trigger controller the list of rules is empty, so the first branch is taken and the
// uses of m_triggers in the second are never reached with a null pointer.
QWidget* KeepAwakePageV2::automaticSection() {
    auto* body = column(8);
    const QList<KeepAwakeRule> rules = m_triggers ? m_triggers->configuration().rules : QList<KeepAwakeRule>{};
    if (rules.isEmpty()) {
        body->layout()->addWidget(new V2Empty(QStringLiteral("bolt.badge.clock"),
                                              QStringLiteral("Stay awake on a schedule, or whenever an app you choose is open.")));
    } else {
        const bool paused = m_triggers->configuration().isPaused;
        auto* automatic = new V2SwitchRow(QStringLiteral("Start sessions automatically"),
                                          paused ? QStringLiteral("Paused. No rule starts a session.")
                                                 : QStringLiteral("Enabled rules start sessions on their own."),
                                          QStringLiteral("bolt"), !paused);
        // On means not paused, hence the two negations: switching on calls setPaused(false).
        connect(automatic, &V2SwitchRow::toggled, this, [this](bool on) { m_triggers->setPaused(!on); });
        body->layout()->addWidget(automatic);
        for (const KeepAwakeRule& rule : rules) {
            // The row's function runs again as the pointer comes and goes, long after this loop.
            // It keeps the id, not a reference to the rule, and looks up the current state each
            // time.
            const QUuid id = rule.id;
            auto* row = new V3Row(rule.name.isEmpty() ? QStringLiteral("Rule") : rule.name, rule.trigger.summary(),
                                  QStringLiteral("bolt.fill"), KitSystemColors::accent(), std::nullopt, [this, id](bool hovering) {
                                      auto* trailing = new QWidget;
                                      auto* line = new QHBoxLayout(trailing);
                                      line->setContentsMargins(0, 0, 0, 0);
                                      line->setSpacing(8);
                                      if (hovering) {
                                          auto* edit = new V3IconButton(QStringLiteral("pencil"), QStringLiteral("Edit rules"),
                                                                        KitSystemColors::secondaryLabel());
                                          edit->setObjectName(QStringLiteral("editRules"));
                                          // The row makes its trailing controls again as the pointer leaves
                                          // for the sheet; the sheet opens once this click is over.
                                          connect(edit, &QAbstractButton::clicked, this, [this] {
                                              QMetaObject::invokeMethod(this, [this] { setSheet(rulesSheet); }, Qt::QueuedConnection);
                                          });
                                          line->addWidget(edit);
                                      }
                                      auto* toggle = new KitSwitch;
                                      const auto& current = m_triggers->configuration().rules;
                                      const auto found = std::find_if(current.begin(), current.end(),
                                                                      [&id](const KeepAwakeRule& r) { return r.id == id; });
                                      // Set before the signal is connected, so showing the state
                                      // doesn't write it back. A rule that is no longer in the
                                      // configuration shows as off.
                                      toggle->setChecked(found != current.end() && found->isEnabled);
                                      toggle->setAccessibleName(QStringLiteral("Rule enabled"));
                                      connect(toggle, &QAbstractButton::toggled, this,
                                              [this, id](bool on) { m_triggers->setRuleEnabled(id, on); });
                                      line->addWidget(toggle);
                                      return trailing;
                                  });
            body->layout()->addWidget(row);
        }
    }
    // Stays null without a trigger controller, and the section is then given no button. The button
    // only opens the rules sheet; no rule is added by the click itself.
    QWidget* addRule = nullptr;
    if (m_triggers) {
        auto* button = new KitBorderedButton(QStringLiteral("Add Rule"));
        button->setObjectName(QStringLiteral("addRule"));
        // The colour and the pixel ratio are fixed in the pixmap at this point; a change in either
        // shows once the section is built again.
        button->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("plus"), 13, palette().color(QPalette::ButtonText),
                                                 devicePixelRatioF())));
        connect(button, &QAbstractButton::clicked, this, [this] { setSheet(rulesSheet); });
        addRule = button;
    }
    return new V3Section(QStringLiteral("auto"), QStringLiteral("Automatically"), body, addRule);
}

// Dereferences m_sleep, so it may be called only after the check that fillContent makes.
QWidget* KeepAwakePageV2::sleepSection() {
    auto* seeAll = new KitBorderedButton(QStringLiteral("See All"));
    seeAll->setObjectName(QStringLiteral("seeAllSleep"));
    connect(seeAll, &QAbstractButton::clicked, this, [this] { setSheet(historySheet); });
    return new V3Section(QStringLiteral("history"), QStringLiteral("Sleep history"), new SleepSummary(*m_sleep), seeAll);
}

// The kind is taken by value because the request it may come from is cleared below. The draft is
// reset first, as the sheet's editor and its start button are built from it.
void KeepAwakePageV2::openSessionEditor(KeepAwakeSessionKind kind) {
    m_draft = KeepAwakeSessionDraft::fresh(now());
    m_draft.lengthChoice = kind;
    // Clearing may raise the changed signal and enter awakeChanged again. With no request left,
    // that pass doesn't come back here, so the chain ends.
    if (m_awake && m_awake->requestedSessionKind())
        m_awake->setRequestedSessionKind(std::nullopt);
    if (m_page) {
        // The same sheet open again shows the fresh draft.
        if (m_page->sheet() == newSheet)
            m_page->setSheet(std::nullopt);
        m_page->setSheet(newSheet);
    }
}

// Leaves m_draft alone, so a tile doesn't disturb what is being entered in the editor.
void KeepAwakePageV2::startQuickSession(const KeepAwakeLength& length) {
    if (m_awake)
        m_awake->startSession(length, std::nullopt, std::nullopt, std::nullopt, false);
}

// Turns a section asked for through the router into a sheet. awakeSessions is the page itself, so
// it opens nothing and stays set.
void KeepAwakePageV2::showSection() {
    const auto section = m_router.section();
    if (!section || *section == PageSection::awakeSessions)
        return;
    if (*section == PageSection::awakeOptions && m_page)
        setSheet(optionsSheet);
    if (*section == PageSection::awakeRules && m_page && m_triggers)
        setSheet(rulesSheet);
    if (*section == PageSection::awakeSleep && m_page && m_sleep)
        setSheet(historySheet);
    // Clearing the section lets the same one be asked for again later. If that raises
    // sectionChanged, the second call stops at the first test. A section whose controller is null
    // opens nothing but is cleared as well.
    m_router.setSection(std::nullopt);
}

} // namespace talvorn
