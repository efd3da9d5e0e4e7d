/*
 * Drives KeepAwakeTriggerController through the life of its rules and checks the sessions, run
 * outcomes and messages that follow. A typical test calls store(), then build(), then changes the
 * fake monitor's context and sends an event, which makes the controller run a pass and start or
 * end sessions on the shared KeepAwakeController. Many cases turn on occurrences: a trigger that
 * already matches at launch, wake, resume or after an edit is seeded as used, and must stop
 * matching before it can start a session. The last test uses the real monitor instead of the fake.
 */
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"

#include "TALVORN/power/awakerules/AwakeSystemSampling.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitor.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitoring.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::PowerFakes;

// A monitor whose context and events the test sets.
class FakeTriggerMonitor final : public KeepAwakeTriggerMonitoring {
public:
    void setOnEvent(std::function<void(KeepAwakeTriggerMonitorEvent)> handler) override { m_handler = std::move(handler); }
    const std::set<AwakePredicateKind>& kinds() const override { return m_kinds; }
    void setKinds(const std::set<AwakePredicateKind>& kinds) override { m_kinds = kinds; }
    // The arguments are kept even when the start is refused, so a test can see which sources the
    // controller asked for.
    bool start(bool applications, bool displays) override {
        ++starts;
        readsApplications = applications;
        readsDisplays = displays;
        running = true;
        return !refuses;
    }
    void stop() override { running = false; }
    void setSuspended(bool value) override { suspended = value; }
    KeepAwakeTriggerContext context() const override { return current; }

    // Changing current does not notify the controller; a test has to send an event afterwards.
    // Before setOnEvent() there is no handler and the event is dropped.
    void send(KeepAwakeTriggerMonitorEvent event) const {
        if (m_handler)
            m_handler(event);
    }

    KeepAwakeTriggerContext current;
    bool running = false;
    bool suspended = false;
    bool refuses = false;
    bool readsApplications = false;
    bool readsDisplays = false;
    int starts = 0;

private:
    std::function<void(KeepAwakeTriggerMonitorEvent)> m_handler;
    std::set<AwakePredicateKind> m_kinds;
};

const KeepAwakeRuleApplication editor{QStringLiteral("org.example.Editor"),
                                      QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.example.Editor.desktop")),
                                      QStringLiteral("Editor")};

// The id is left to KeepAwakeRule. The 32-rule case depends on it differing between calls, because
// saving a known id edits that rule instead of adding one.
KeepAwakeRule rule(KeepAwakeTrigger trigger, QString name = QStringLiteral("Rule"), qint64 minutes = 120) {
    KeepAwakeRule value;
    value.name = std::move(name);
    value.trigger = std::move(trigger);
    value.maximumMinutes = minutes;
    return value;
}

// Answers every sample at once, as a busy machine makes of any sample, with a busy processor.
class ReadySampler final : public AwakeSystemSampling {
public:
    explicit ReadySampler(platform::ContinuousClock& clock) : m_clock(clock) {}
    // The future is finished before it is returned, so the caller can get its answer inside the
    // very call that starts sampling. The requested kinds are ignored: 90 percent processor load
    // is reported whatever is asked.
    QFuture<AwakeSystemSnapshot> sample(std::set<AwakePredicateKind>, Cancelled) override {
        AwakeSystemSnapshot snapshot;
        snapshot.uptime = std::chrono::duration<double>(m_clock.continuousNow()).count();
        snapshot.cpuPercentage = 90;
        return QtFuture::makeReadyFuture(snapshot);
    }

private:
    platform::ContinuousClock& m_clock;
};

class KeepAwakeTriggerControllerTest : public ::testing::Test {
protected:
    PowerFakes fakes;
    std::unique_ptr<KeepAwakeController> awake;
    // Owned by the controller once build() has run; null before that, and not to be used after
    // rules is reset.
    FakeTriggerMonitor* monitor = nullptr;
    std::unique_ptr<KeepAwakeTriggerController> rules;

    void SetUp() override {
        awake = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<testing::RecordingShortcutRegistry>(),
            nullptr, nullptr, [] { return std::make_unique<testing::ScriptedWatcher>(); }, {}});
        // Rules are not monitored while Keep Awake is disabled, so the automatic sessions in these
        // tests depend on this.
        awake->setEnabled(true);
    }
    void TearDown() override {
        // The rule controller refers to awake and has to be destroyed before it. Events left in
        // the queue are then run while the fakes still exist.
        rules.reset();
        awake.reset();
        testing::pumpEvents();
    }

    // Writes straight to the settings, past the checks in saveRule(). Call it before build(): the
    // controller then finds the rules at launch and treats open conditions as already used, unlike
    // a new rule added through saveRule().
    void store(const QList<KeepAwakeRule>& list, bool paused = false) {
        KeepAwakeRuleConfiguration configuration;
        configuration.isPaused = paused;
        configuration.rules = list;
        ASSERT_TRUE(KeepAwakeRuleStore(fakes.defaults).saveKeepAwakeRules(configuration).has_value());
    }

    // The raw pointer is taken before ownership moves into the controller. The wall time is read
    // afresh on each call, so moving the fake clock takes effect, and the UTC zone lets schedule
    // minutes be read as UTC times.
    void build() {
        auto fake = std::make_unique<FakeTriggerMonitor>();
        monitor = fake.get();
        rules = std::make_unique<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
            *awake, KeepAwakeRuleStore(fakes.defaults), std::move(fake),
            [this] { return fakes.clock->wallNow(); }, [] { return QTimeZone::utc(); }, fakes.clock});
    }

    int automaticSessions() const {
        return int(std::count_if(awake->sessions().begin(), awake->sessions().end(),
                                 [](const KeepAwakeSession& session) { return session.origin.has_value(); }));
    }

    // The process id and launch time travel with the application, so a second launch can be told
    // from the first. Entries pile up until the test clears the list.
    void launchEditor(qint32 pid) {
        monitor->current.applications.append({editor, {pid, fakes.clock->wallNow()}});
        monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    }
};

TEST_F(KeepAwakeTriggerControllerTest, aScheduleAlreadyOpenAtLaunchWaitsForItsNextWindow) {
    // The clock reads Monday 09:00; the window runs weekdays 08:00 to 10:00.
    const KeepAwakeRule morning = rule(KeepAwakeTrigger{KeepAwakeSchedule{{2, 3, 4, 5, 6}, 480, 600}});
    store({morning});
    build();
    EXPECT_TRUE(rules->isMonitoring());
    EXPECT_EQ(automaticSessions(), 0);
    EXPECT_EQ(rules->runs().value(morning.id).outcome, QStringLiteral("Waiting for next occurrence"));

    // No monitor event is sent, so the session has to come from the controller's own wake-up on
    // the fake clock. The 23 hours land exactly on the start, which counts as inside the window.
    fakes.clock->advance(23h); // Tuesday 08:00, the boundary wake-up runs a pass
    ASSERT_EQ(automaticSessions(), 1);
    const KeepAwakeSession& session = awake->sessions().first();
    EXPECT_EQ(session.origin->detail, QStringLiteral("Mon, Tue, Wed, Thu, Fri \u00B7 08:00\u201310:00"));
    EXPECT_EQ(session.startedAt.secsTo(*session.endsAt), 7200) << "the window's end is earlier than the rule's limit";
    EXPECT_EQ(rules->statusText(morning), QStringLiteral("Session active"));

    // Reaching 10:00 ends the session and also frees the rule, since the end lies outside the
    // window.
    fakes.clock->advance(2h);
    EXPECT_EQ(automaticSessions(), 0);
    EXPECT_EQ(rules->statusText(morning), QStringLiteral("Waiting for condition"));
}

TEST_F(KeepAwakeTriggerControllerTest, eachLaunchOfAnApplicationStartsOneSession) {
    const KeepAwakeRule whileEditing = rule(KeepAwakeTrigger{KeepAwakeTrigger::Application{editor}});
    store({whileEditing});
    build();
    EXPECT_TRUE(monitor->readsApplications);
    launchEditor(100);
    ASSERT_EQ(automaticSessions(), 1);
    EXPECT_EQ(rules->runs().value(whileEditing.id).outcome, QStringLiteral("Session started"));

    // The editor is still in the list, so its condition still holds when the next pass runs.
    awake->endSession(awake->sessions().first().id);
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(automaticSessions(), 0) << "a consumed occurrence never starts another session";
    EXPECT_EQ(rules->statusText(whileEditing), QStringLiteral("Finished \u00B7 waiting for next occurrence"));

    // The spy is created after the pass that stored the finished outcome, so it counts just the
    // two repeats.
    QSignalSpy runsChanged(rules.get(), &KeepAwakeTriggerController::runsChanged);
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(runsChanged.count(), 0) << "unchanged passes store nothing";

    // The pass with an empty list ends the old occurrence. The relaunch then differs in both
    // process id and start time.
    monitor->current.applications.clear();
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    fakes.clock->advance(1min);
    launchEditor(101);
    EXPECT_EQ(automaticSessions(), 1) << "quitting and reopening is a new occurrence";
    // This time the condition ends while its session runs, so the controller ends the session
    // itself and gives the reason in the message.
    monitor->current.applications.clear();
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(automaticSessions(), 0);
    EXPECT_EQ(awake->message(), QStringLiteral("The automatic rule's condition is no longer met."));
}

TEST_F(KeepAwakeTriggerControllerTest, aNewRuleWhoseWindowIsOpenStartsAtOnceForTheRestOfTheWindow) {
    // Set before build() so that the controller starts at this time. At 22:30 the window from
    // minute 1320 (22:00) to 1380 (23:00) has 30 minutes left.
    fakes.clock->setWall(QDateTime(QDate(2025, 3, 10), QTime(22, 30), Qt::UTC));
    build();
    EXPECT_FALSE(rules->isMonitoring()) << "no rule, no monitoring";
    const KeepAwakeRule late = rule(KeepAwakeTrigger{KeepAwakeSchedule{{1, 2, 3, 4, 5, 6, 7}, 1320, 1380}}, "  Late  ");
    // A rule with a new id is not seeded, so its open window counts at once. The session gets the
    // remaining 1800 seconds, which is shorter than the 120-minute limit.
    ASSERT_TRUE(rules->saveRule(late));
    EXPECT_EQ(rules->configuration().rules.first().name, QStringLiteral("Late")) << "stored trimmed";
    ASSERT_EQ(automaticSessions(), 1);
    const KeepAwakeSession session = awake->sessions().first();
    EXPECT_EQ(session.startedAt.secsTo(*session.endsAt), 1800);

    // Editing the rule ends its session and waits for the next window although the window is open.
    KeepAwakeRule renamed = rules->configuration().rules.first();
    renamed.name = QStringLiteral("Later");
    ASSERT_TRUE(rules->saveRule(renamed));
    EXPECT_EQ(automaticSessions(), 0);
    EXPECT_EQ(rules->runs().value(late.id).outcome, QStringLiteral("Waiting for next occurrence"));

    // Turning it off and on while the window is open starts a new session.
    rules->setRuleEnabled(late.id, false);
    EXPECT_EQ(rules->statusText(rules->configuration().rules.first()), QStringLiteral("Off"));
    // Unlike an edit through saveRule(), switching a rule back on does not count the open window
    // as used.
    rules->setRuleEnabled(late.id, true);
    EXPECT_EQ(automaticSessions(), 1);
}

TEST_F(KeepAwakeTriggerControllerTest, stoppingEverySessionConsumesMatchingRulesAndPausingLeavesManualSessions) {
    const KeepAwakeRule display = rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}});
    store({display});
    build();
    EXPECT_TRUE(monitor->readsDisplays);
    monitor->current.hasExternalDisplay = true;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    ASSERT_EQ(automaticSessions(), 1);

    awake->endAllSessions();
    EXPECT_EQ(rules->runs().value(display.id).outcome, QStringLiteral("Stopped \u00B7 waiting for next occurrence"));
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(automaticSessions(), 0);

    // Separate passes must see the display go and come back. With one event after both changes,
    // the controller would find the same match as before and keep the occurrence used.
    monitor->current.hasExternalDisplay = false;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    monitor->current.hasExternalDisplay = true;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    ASSERT_EQ(automaticSessions(), 1);
    awake->startSession(KeepAwakeLength::indefinitely());

    rules->setPaused(true);
    EXPECT_FALSE(rules->isMonitoring());
    EXPECT_EQ(automaticSessions(), 0);
    EXPECT_EQ(awake->sessions().size(), 1) << "the manual session stays";
    EXPECT_EQ(rules->statusText(display), QStringLiteral("Automatic rules paused"));
    // The display is still attached, so a resume without seeding would start a session here.
    rules->setPaused(false);
    EXPECT_EQ(automaticSessions(), 0) << "resuming seeds every rule";

    awake->setEnabled(false);
    EXPECT_FALSE(rules->isMonitoring());
    EXPECT_EQ(rules->statusText(display), QStringLiteral("Keep Awake is disabled"));
}

TEST_F(KeepAwakeTriggerControllerTest, undeterminedConditionsKeepTheirSeedAndSafetyConsumesTheOccurrence) {
    AwakeSystemConditions charged;
    // The condition asks for a battery of at least 50 percent. The context has no battery reading
    // yet, which is neither a match nor a miss.
    charged.predicates = {AwakePredicate{QUuid::createUuid(), AwakePredicateKind::batteryAtLeast, {}, 50, true}};
    const KeepAwakeRule battery = rule(KeepAwakeTrigger{charged});
    store({battery});
    build();
    EXPECT_EQ(monitor->kinds(), (std::set<AwakePredicateKind>{AwakePredicateKind::batteryAtLeast}));
    EXPECT_EQ(rules->runs().value(battery.id).outcome, QStringLiteral("Waiting for condition measurements or permission"));
    // 90 meets the condition, but the launch seed still applies. If the undetermined passes had
    // counted as a miss, a session would start here.
    monitor->current.batteryPercentage = 90;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(automaticSessions(), 0) << "the launch seed survived the undetermined passes";
    EXPECT_EQ(rules->runs().value(battery.id).outcome, QStringLiteral("Waiting for next occurrence"));

    // 10 is below 50, a real miss, which frees the rule for its next match.
    monitor->current.batteryPercentage = 10;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    // Two sources are involved: the fake power source feeds the safety check in
    // KeepAwakeController, while the monitor's context feeds the rule. The rule matches again at
    // 90, the start is refused, and the occurrence is used up with the refusal as its outcome.
    awake->setPreferenceFlag(KeepAwakeController::PreferenceFlag::stopOnBattery, true);
    fakes.source->setReading({90, true, false, false});
    monitor->current.batteryPercentage = 90;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(automaticSessions(), 0);
    EXPECT_EQ(rules->runs().value(battery.id).outcome,
              QStringLiteral("Keep Awake requires external power with your current safety settings. Waiting for the next occurrence."));
}

TEST_F(KeepAwakeTriggerControllerTest, sleepSuspendsAndWakeSeedsAndAFailedStartStopsMonitoring) {
    const KeepAwakeRule display = rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}});
    store({display});
    build();
    rules->handleKeepAwakeEvent(platform::PowerEvent::sleep);
    EXPECT_TRUE(monitor->suspended);
    EXPECT_EQ(rules->statusText(display), QStringLiteral("Waiting for your computer to wake"));
    monitor->current.hasExternalDisplay = true;
    monitor->send(KeepAwakeTriggerMonitorEvent::changed);
    EXPECT_EQ(automaticSessions(), 0) << "no pass while asleep";
    rules->handleKeepAwakeEvent(platform::PowerEvent::wake);
    EXPECT_FALSE(monitor->suspended);
    EXPECT_EQ(automaticSessions(), 0) << "a trigger that matches at wake waits for its next occurrence";

    // Monitoring already runs, so the refusal shows when it next starts. Switching the single rule
    // off and on forces that restart.
    monitor->refuses = true;
    rules->setRuleEnabled(display.id, false);
    rules->setRuleEnabled(display.id, true);
    EXPECT_FALSE(rules->isMonitoring());
    EXPECT_EQ(rules->monitoringError(), QStringLiteral("Automatic monitoring could not start. Try Again."));
    EXPECT_EQ(rules->statusText(display), QStringLiteral("Automatic monitoring could not start. Try Again."));
}

TEST_F(KeepAwakeTriggerControllerTest, savingChecksEachLimitInOrder) {
    build();
    // Each candidate has one fault, so the message points to the check that caught it. Limits are
    // tried from just outside: 81 characters, 0 minutes, and 10,081 minutes against 7 times 24
    // times 60 = 10,080. A name of spaces counts as empty because names are trimmed.
    const struct {
        KeepAwakeRule rule;
        QString message;
    } cases[] = {
        {rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "   "),
         "Enter a rule name of up to 80 characters."},
        {rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, QString(81, 'a')),
         "Enter a rule name of up to 80 characters."},
        {rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "A", 0),
         "Choose a maximum length between 1 minute and 7 days."},
        {rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "A", 10'081),
         "Choose a maximum length between 1 minute and 7 days."},
        {rule(KeepAwakeTrigger{KeepAwakeTrigger::Application{}}, "A"), "Choose a regular application other than TALVORN."},
        {rule(KeepAwakeTrigger{KeepAwakeSchedule{{}, 0, 10}}, "A"), "Choose at least one day."},
    };
    for (const auto& [candidate, message] : cases) {
        EXPECT_FALSE(rules->saveRule(candidate));
        EXPECT_EQ(rules->message(), message);
    }
    EXPECT_TRUE(rules->configuration().rules.isEmpty());
    // The upper limit itself is allowed, and a successful save clears the message left by the
    // failed ones.
    ASSERT_TRUE(rules->saveRule(rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "A", 10'080)));
    EXPECT_EQ(rules->message(), std::nullopt);

    // Starts at 1 because rule A is already stored; 31 more make 32. Their equal names are no
    // obstacle.
    for (int index = 1; index < 32; ++index)
        ASSERT_TRUE(rules->saveRule(rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "R")));
    EXPECT_FALSE(rules->canAddRule());
    EXPECT_FALSE(rules->saveRule(rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "Extra")));
    EXPECT_EQ(rules->message(), QStringLiteral("Up to 32 automatic rules can be saved."));
    // The copy carries a stored id, so the save replaces a rule and the count stays at 32, of
    // which 31 are enabled.
    KeepAwakeRule edited = rules->configuration().rules.last();
    edited.isEnabled = false;
    EXPECT_TRUE(rules->saveRule(edited)) << "editing one of 32 rules still works";
    EXPECT_EQ(rules->enabledRuleCount(), 31);

    KeepAwakeRuleConfiguration imported;
    imported.rules = {rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "Imported")};
    ASSERT_TRUE(rules->importConfiguration(imported));
    EXPECT_TRUE(rules->configuration().isPaused) << "imports are stored paused";
    EXPECT_EQ(rules->message(), QStringLiteral("Rules imported and paused. Review them before resuming."));
}

TEST_F(KeepAwakeTriggerControllerTest, aSaveTheSettingsStoreRefusesSaysSoAndChangesNothing) {
    build();
    ASSERT_TRUE(rules->saveRule(rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "Kept")));
    const KeepAwakeRuleConfiguration saved = rules->configuration();
    fakes.defaults->failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});

    EXPECT_FALSE(rules->saveRule(rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}, "Lost")));
    EXPECT_EQ(rules->message(), QStringLiteral("The rule settings could not be saved. Check the fields and try again."));
    EXPECT_EQ(rules->configuration(), saved) << "nothing shown that was not stored";
    // The flag stays false because a new state is adopted only once it has been stored.
    rules->setPaused(true);
    EXPECT_FALSE(rules->configuration().isPaused);

    // A second store over the same settings exposes the error in detail: a kind that code can test
    // and the platform's own text, where the controller shows a general message.
    const auto refused = KeepAwakeRuleStore(fakes.defaults).resetKeepAwakeRules();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, KeepAwakeRuleStoreError::Kind::writeFailed);
    EXPECT_EQ(refused.error().detail, QStringLiteral("The disk is full."));
}

TEST_F(KeepAwakeTriggerControllerTest, unreadableRulesAreKeptThroughEveryReset) {
    // The bytes are valid JSON, but the rule has none of the fields a rule needs, so reading fails
    // beyond the syntax level.
    const QByteArray original = QByteArray("{\"version\":1,\"isPaused\":false,\"rules\":[{\"broken\":true}]}");
    fakes.defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), original);
    build();
    EXPECT_TRUE(rules->hasLoadFailure());
    EXPECT_EQ(rules->message(), QStringLiteral(
        "Saved rules could not be read. Automatic rules are off and the saved data has not been changed."));
    EXPECT_FALSE(rules->saveRule(rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}})));
    // Saving, pausing and importing would each write over the unread data, so all three leave it
    // alone until a reset.
    rules->setPaused(true);
    EXPECT_FALSE(rules->importConfiguration(KeepAwakeRuleConfiguration{}));
    EXPECT_EQ(fakes.defaults->data(QString(KeepAwakeRuleStore::rulesKey)), original) << "never overwritten";

    rules->resetRules();
    EXPECT_FALSE(rules->hasLoadFailure());
    EXPECT_EQ(rules->message(), QStringLiteral("Rules were reset. A recovery copy of the previous settings was kept."));
    // By now the stored rules are no longer the user's. Copying them on this reset would replace
    // the original in the recovery slot.
    rules->resetRules();
    EXPECT_EQ(fakes.defaults->data(QString(KeepAwakeRuleStore::recoveryKey)), original)
        << "a second reset keeps the copy of the user's own rules";

    // 128 times 1024 is 131,072 bytes, so this value is one byte too long.
    fakes.defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), QByteArray(131'073, ' '));
    EXPECT_FALSE(KeepAwakeRuleStore(fakes.defaults).loadKeepAwakeRules().has_value()) << "over 128 KiB is unreadable";
}

TEST_F(KeepAwakeTriggerControllerTest, anEditedRuleWhoseConditionAlreadyHoldsWaitsThoughItsSampleIsThereAtOnce) {
    // The real monitor is needed here, since the fake takes no samples. build() is bypassed, so
    // the fixture's monitor pointer stays null.
    ReadySampler sampler(*fakes.clock);
    const KeepAwakeRule display = rule(KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}});
    store({display});
    rules = std::make_unique<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
        *awake, KeepAwakeRuleStore(fakes.defaults),
        std::make_unique<KeepAwakeTriggerMonitor>(KeepAwakeTriggerMonitor::Dependencies{
            sampler, *fakes.clock, [] { return QList<platform::RunningApplication>(); }, [] { return std::nullopt; },
            [] { return KeepAwakeTriggerMonitor::Displays{}; }, [](double) { return BatterySnapshot{}; },
            [](const QString&) -> std::optional<QUrl> { return std::nullopt; }, 42}),
        [this] { return fakes.clock->wallNow(); }, [] { return QTimeZone::utc(); }, fakes.clock});
    testing::pumpEvents();
    ASSERT_TRUE(rules->isMonitoring());

    // The edit adds a sampled condition, so the monitoring starts again and samples the processor.
    KeepAwakeRule busy = display;
    AwakeSystemConditions processor;
    // The sampled 90 percent is above the limit of 50, so the condition holds from the first
    // sample. The copied rule keeps the id of display, which makes the save an edit and lets its
    // outcome be looked up under display.id.
    processor.predicates = {AwakePredicate{QUuid::createUuid(), AwakePredicateKind::cpuAbove, {}, 50, true}};
    busy.trigger = KeepAwakeTrigger{processor};
    ASSERT_TRUE(rules->saveRule(busy));
    testing::pumpEvents();
    EXPECT_EQ(automaticSessions(), 0) << "the sample was matched inside the restart, before the edited rule was seeded";
    EXPECT_EQ(rules->runs().value(display.id).outcome, QStringLiteral("Waiting for next occurrence"));
    // The fixture owns rules and would otherwise keep it until TearDown(), when the local sampler
    // is already destroyed.
    rules.reset(); // before the sampler goes
}

} // namespace
} // namespace talvorn
