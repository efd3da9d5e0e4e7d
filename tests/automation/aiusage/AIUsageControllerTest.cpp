/*
 * Drives the usage controller through whole refresh passes with every outside source replaced by a
 * scripted one. The fixture holds the answers and one shared log: scanner, price loader, Codex,
 * Claude, status and service readers write a line when asked, so tests can check both which
 * sources ran and in what order. Time comes from a fake clock that moves when a test advances it,
 * while answers arrive through the real event loop. A test therefore sets its answers, calls make,
 * enables the controller or stores enabled settings beforehand, and waits with settle or passNow
 * before checking.
 */
#include "TALVORN/automation/aiusage/AIUsageController.h"

#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/notifications/Notifications.h"
#include "platform/testing/FakeKeychain.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// Sets three rates and leaves the other fields at their defaults, so an equality check against the
// result also covers those.
AIPrice basePrice(double input, double cachedInput, double output) {
    AIPrice price;
    price.input = input;
    price.cachedInput = cachedInput;
    price.output = output;
    return price;
}

// Counts the permission asks (on the desktop: whether a service answers) and keeps the posts.
class CountingNotifications final : public platform::Notifications {
public:
    // Keeps the request and never reports an outcome.
    void post(const platform::NotificationRequest& request, std::function<void(Outcome)>) override {
        posted.append(request);
    }
    void setOnActivated(std::function<void(const QString&)>) override {}
    void setOnResponse(std::function<void(const platform::NotificationResponse&)>) override {}
    void withdraw(const QStringList&) override {}
    QStringList shownIdentifiers() const override { return {}; }
    // Answers yes before returning, so a test can read the count right after the setting call.
    void checkService(std::function<void(bool)> answered) override {
        ++asks;
        answered(true);
    }
    QList<platform::NotificationRequest> posted;
    int asks = 0;
};

// A scanner whose answers the test decides; it logs each scan and each stop.
class ScriptedScanner final : public AIUsageScanning {
public:
    // Without hold, the answer comes from the event loop after scan has returned, with the usage
    // as it was when the scan began. Tying the timer to context drops the answer if that object is
    // gone. With hold, the pass stays in its scan until the test calls the kept callback.
    void scan(const QDateTime&, QObject* context, std::function<void(Usage)> done) override {
        log->append(QStringLiteral("scan"));
        if (hold) {
            held.append(std::move(done));
            return;
        }
        QTimer::singleShot(0, context, [done, usage = usage] { done(usage); });
    }
    void stopWatching() override { log->append(QStringLiteral("stop")); }
    // Set by make before the controller exists; scan and stopWatching use it without a check.
    QStringList* log = nullptr;
    Usage usage;
    bool hold = false;
    QList<std::function<void(Usage)>> held;
};

// The id also fills the second field, and the last two arguments say when and from where the lane
// was read.
AIUsageLane lane(const QString& id, QList<AIUsageWindow> windows, const QDateTime& at, const QString& source) {
    return AIUsageLane{id, id, std::move(windows), std::nullopt, std::nullopt, at, source};
}

// The controller is declared last and so destroyed first, while the fakes, keys and log it refers
// to are still alive. Members it uses must stay above it.
struct AIUsageControllerTest : ::testing::Test {
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeKeychain keychain;
    AIServiceKeyStore keys{keychain};
    CountingNotifications notifications;
    std::shared_ptr<ScriptedScanner> scanner = std::make_shared<ScriptedScanner>();
    QStringList log;

    // Codex is signed in by default; resetting this makes the controller see no sign-in.
    std::optional<codexlive::Credentials> codexSignIn = codexlive::Credentials{QStringLiteral("token"), std::nullopt,
                                                                              std::nullopt, AIAccount{}};
    codexlive::Result codexAnswer = std::pair(QList<AIUsageLane>{}, AIAccount{});
    std::optional<std::pair<QList<AIUsageLane>, AIAccount>> claudeSaved;
    // Empty means that no limits were ever saved.
    std::optional<QDateTime> claudeSavedAt;
    claudeusage::Outcome claudeOutcome{claudeusage::Outcome::Kind::refreshed, {}};
    QMap<AIProvider, QString> statusTexts;
    QMap<AIService, AIUsageController::ServiceResult> serviceAnswers;
    // Services whose answer waits until the test releases it.
    QSet<AIService> heldServices;
    // Each entry holds a ready call that delivers the answer chosen when the request was made.
    QList<std::pair<AIService, std::function<void()>>> heldReads;

    std::unique_ptr<AIUsageController> controller;

    // The functions look at the fixture when they are called, so a test can change an answer
    // between passes without building a new controller. Each asynchronous one copies its answer at
    // the request, so a later change does not reach a request already under way.
    AIUsageController::Sources sources() {
        AIUsageController::Sources s;
        // Neither this nor the two Claude readers of saved data write to the log, so log
        // comparisons show requests and not local reads.
        s.codexCredentials = [this](const QString&) { return codexSignIn; };
        s.codexFetch = [this](const codexlive::Credentials&, const QDateTime&, QObject* context,
                              std::function<void(codexlive::Result)> done) {
            log.append(QStringLiteral("codex"));
            QTimer::singleShot(0, context, [done, answer = codexAnswer] { done(answer); });
        };
        s.claudeConfig = [this](const QString&, const QDateTime&) { return claudeSaved; };
        s.claudeSavedAt = [this](const QString&) { return claudeSavedAt; };
        s.claudeRefresh = [this](const QString&, QObject* context, std::function<void(claudeusage::Outcome)> done) {
            log.append(QStringLiteral("claude"));
            QTimer::singleShot(0, context, [done, outcome = claudeOutcome] { done(outcome); });
        };
        s.status = [this](AIProvider provider, QObject* context, std::function<void(std::optional<QString>)> done) {
            log.append(QStringLiteral("status ") + aiprovider::rawValue(provider));
            // A provider without a scripted text answers with nothing, as a failed status read
            // would.
            const std::optional<QString> text =
                statusTexts.contains(provider) ? std::optional(statusTexts.value(provider)) : std::nullopt;
            QTimer::singleShot(0, context, [done, text] { done(text); });
        };
        s.service = [this](AIService service, const QString& key, const std::optional<QString>& extra, const QDateTime&,
                           QObject* context, std::function<void(AIUsageController::ServiceResult)> done) {
            // The key stands in brackets even when it is empty, so a service read without one
            // appears as "read cursor []". An extra follows after a space.
            log.append(QStringLiteral("read ") + aiservice::rawValue(service) + QStringLiteral(" [") + key
                       + QStringLiteral("]") + (extra ? QStringLiteral(" ") + *extra : QString()));
            // A service the test did not script answers with an unreadable error instead of an
            // empty success.
            const AIUsageController::ServiceResult answer =
                serviceAnswers.value(service, std::unexpected(AIServiceError::unreadable()));
            if (heldServices.contains(service)) {
                heldReads.append({service, [done, answer] { done(answer); }});
                return;
            }
            QTimer::singleShot(0, context, [done, answer] { done(answer); });
        };
        return s;
    }

    // Can be called again within a test to act as a restart: the new controller reads the same
    // defaults, folder and keychain. The log is connected first, because enabled settings start a
    // pass without any further call.
    void make() {
        scanner->log = &log;
        // The catalog gets a file in the temporary folder and the fake clock, so its age follows
        // advance. The loader answers before it returns, with one known price.
        auto pricing = std::make_unique<AIPricingCatalog>(
            folder.filePath(QStringLiteral("model-prices.json")),
            [this](std::function<void(std::optional<AIPriceCatalogMap>)> done) {
                log.append(QStringLiteral("prices"));
                AIPriceCatalogMap catalog;
                catalog[QStringLiteral("anthropic")][QStringLiteral("claude-opus")] = basePrice(10, 1, 50);
                done(catalog);
            },
            [this] { return std::chrono::nanoseconds(clock.continuousNow()); });
        controller = std::make_unique<AIUsageController>(AIUsageController::Dependencies{
            defaults, clock, std::move(pricing), scanner, &keys, &notifications, folder.path(), sources()});
    }

    // Lets the posted work of a pass run until the pass is over.
    void settle() {
        EXPECT_TRUE(testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return !controller->isRefreshing();
        }));
        // The pass may end with work still queued behind it, such as zero-delay timers; a few more
        // rounds let that run before the checks.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Waits for the completion callback rather than for the refreshing flag, because the callback
    // must also come when the call starts no pass, as while AI usage is off.
    void passNow(bool force) {
        bool ended = false;
        controller->refresh(force, [&] { ended = true; });
        EXPECT_TRUE(testing::waitUntil([&] { return ended; })) << "the pass ended";
    }
    // The raw saved bytes, or nothing if no settings were ever written.
    std::optional<QByteArray> stored() const { return defaults.data(AIUsagePreferences::key); }
};

TEST_F(AIUsageControllerTest, AFreshInstallIsOffSavesNothingAndAnInvalidStoredRecordIsKeptAside) {
    make();
    settle();
    EXPECT_EQ(controller->preferences(), AIUsagePreferences{});
    EXPECT_FALSE(stored().has_value()) << "nothing is saved until the first change";
    EXPECT_FALSE(log.contains(QStringLiteral("scan"))) << "no loop runs while off";

    // The record also says enabled, so accepting it in part would start the loop. It is refused as
    // a whole and the defaults apply.
    AIUsagePreferences invalid;
    invalid.enabled = true;
    invalid.refreshSeconds = 45;
    defaults.setValue(AIUsagePreferences::key, invalid.toJson());
    make();
    EXPECT_EQ(controller->preferences(), AIUsagePreferences{}) << "a 45-second interval makes the record invalid";
    EXPECT_EQ(stored(), invalid.toJson()) << "left untouched while nothing changes";
    // The first change overwrites the record, so the unreadable bytes must be copied to the
    // recovery key before that.
    controller->setShowsInMenuBar(true);
    EXPECT_EQ(defaults.value(AIUsagePreferences::key + QStringLiteral(".recovery")), QVariant(invalid.toJson()));
    EXPECT_TRUE(AIUsagePreferences::fromJson(*stored())->showsInMenuBar);

    // A stored value of the wrong type, a text instead of bytes, leads to the defaults as well.
    defaults.setValue(AIUsagePreferences::key, QStringLiteral("not data"));
    make();
    EXPECT_EQ(controller->preferences(), AIUsagePreferences{});
}

TEST_F(AIUsageControllerTest, EachSettingKeepsOnlyValidChangesAndSavesThemWhole) {
    make();
    // Comparing the serialized form catches a refused value that slipped into any saved field.
    const QByteArray before = controller->preferences().toJson();
    controller->setRefreshSeconds(45);
    controller->setNotifyAt(49);
    controller->setNotifyAt(101);
    controller->setMeterWindow(QStringLiteral("monthly"));
    controller->setClaudeRefreshMinutes(20);
    EXPECT_EQ(controller->preferences().toJson(), before);
    EXPECT_FALSE(stored().has_value()) << "a refused change saves nothing";
    EXPECT_EQ(notifications.asks, 0);

    controller->setNotifyAt(80);
    EXPECT_EQ(controller->preferences().notifyAt, 80);
    EXPECT_EQ(notifications.asks, 1) << "a threshold asks for permission";
    controller->setShowsInMenuBar(true);
    EXPECT_EQ(notifications.asks, 2) << "so does any later accepted change while it is set";
    // Zero switches the alerts off and is kept as no threshold, not as a threshold of 0.
    controller->setNotifyAt(0);
    EXPECT_EQ(controller->preferences().notifyAt, std::nullopt);

    // Poe is added first and then once more, yet the list holds it once and after xAI: the order
    // is fixed and does not follow the clicks.
    controller->setServiceEnabled(AIService::poe, true);
    controller->setServiceEnabled(AIService::xai, true);
    controller->setServiceEnabled(AIService::poe, true);
    EXPECT_EQ(controller->preferences().services, (QStringList{QStringLiteral("xai"), QStringLiteral("poe")}));
    EXPECT_EQ(controller->enabledServices(), (QList<AIService>{AIService::xai, AIService::poe}));

    controller->setServiceExtra(AIService::xai, QStringLiteral(" \tteam-1 \t"));
    EXPECT_EQ(controller->preferences().serviceExtras.value(QStringLiteral("xai")), QStringLiteral("team-1"));
    // A text that is too long is cut to 200 characters, not refused.
    controller->setServiceExtra(AIService::xai, QString(250, u'x'));
    EXPECT_EQ(controller->preferences().serviceExtras.value(QStringLiteral("xai")).size(), 200);
    // Nothing is left after trimming, so the entry is removed instead of being kept empty.
    controller->setServiceExtra(AIService::xai, QStringLiteral("   "));
    EXPECT_FALSE(controller->preferences().serviceExtras.contains(QStringLiteral("xai")));

    controller->setPrice(QStringLiteral("gpt-5"), AIUsageController::PriceField::input, 3);
    EXPECT_TRUE(controller->preferences().prices.isEmpty()) << "no row is made by a price edit";
    controller->addPrice(QStringLiteral("gpt-5"));
    // Prices are held within 0 and 10000: -5 becomes 0 and 20000 becomes 10000. A value that is
    // not a number leaves 0, so it can never reach a cost sum or the saved JSON.
    controller->setPrice(QStringLiteral("gpt-5"), AIUsageController::PriceField::input, -5);
    controller->setPrice(QStringLiteral("gpt-5"), AIUsageController::PriceField::output, 20000);
    controller->setPrice(QStringLiteral("gpt-5"), AIUsageController::PriceField::cachedInput, std::nan(""));
    EXPECT_EQ(controller->preferences().prices.value(QStringLiteral("gpt-5")), (basePrice(0, 0, 10000)));
    controller->setPrice(QStringLiteral("gpt-5"), AIUsageController::PriceField::input, 2.5);
    controller->addPrice(QStringLiteral("gpt-5"));
    EXPECT_EQ(controller->preferences().prices.value(QStringLiteral("gpt-5")).input, 2.5) << "an existing override stays";
    // With gpt-5 already there, model-0 to model-38 fill the 40 places and the last six are
    // refused.
    for (int i = 0; i < 45; ++i)
        controller->addPrice(QStringLiteral("model-%1").arg(i));
    EXPECT_EQ(controller->preferences().prices.size(), 40) << "a 41st override is refused";
    // What was saved must equal what is in memory, also after the refused changes.
    EXPECT_EQ(AIUsagePreferences::fromJson(*stored()), controller->preferences());
}

TEST_F(AIUsageControllerTest, TheLoopRefreshesAtOnceThenEveryIntervalInTheFixedOrder) {
    // The settings are stored before make, so the controller starts its loop by itself as it would
    // at launch.
    AIUsagePreferences on;
    on.enabled = true;
    on.serviceStatus = true;
    on.services = {QStringLiteral("cursor")};
    defaults.setValue(AIUsagePreferences::key, on.toJson());
    // Saved an hour ago, which is old enough for the Claude refresher to run in the first pass.
    claudeSavedAt = clock.wallNow().addSecs(-3600);
    statusTexts[AIProvider::claude] = QStringLiteral("All Systems Operational");
    make();
    settle();
    // The exact order is part of the check: the local scan, prices, live limits, then status and
    // services. Cursor is read with an empty key, while DeepSeek in a later test is not read at
    // all without one.
    EXPECT_EQ(log, (QStringList{QStringLiteral("scan"), QStringLiteral("prices"), QStringLiteral("codex"),
                                QStringLiteral("claude"), QStringLiteral("status claude"), QStringLiteral("status codex"),
                                QStringLiteral("read cursor []")}));
    ASSERT_TRUE(controller->refreshedAt());
    EXPECT_EQ(controller->status().value(AIProvider::claude), QStringLiteral("All Systems Operational"));
    EXPECT_EQ(controller->catalog().value(QStringLiteral("anthropic")).size(), 1);

    log.clear();
    // 59 s and then 1 s test both sides of the 60 s interval.
    clock.advance(59s);
    settle();
    EXPECT_TRUE(log.isEmpty()) << "the next pass waits a whole interval after the end of the last";
    clock.advance(1s);
    settle();
    EXPECT_EQ(log, QStringList{QStringLiteral("scan")}) << "Codex, status and services keep their own pauses";

    log.clear();
    // This is 120 s after the first pass, when Codex is due again but the status pages are not.
    clock.advance(60s);
    settle();
    EXPECT_TRUE(log.contains(QStringLiteral("codex"))) << "Codex is asked again after 120 s";
    EXPECT_FALSE(log.contains(QStringLiteral("status claude")));

    log.clear();
    // The new interval applies from here on. Without the restart, the wait already begun would
    // still run with the old one.
    controller->setRefreshSeconds(120);
    settle();
    EXPECT_EQ(log.value(0), QStringLiteral("scan")) << "a new interval restarts the loop, which refreshes at once";
    log.clear();
    // Forcing skips the pause each source keeps; all five were asked too recently for a normal
    // pass, or may have been.
    passNow(true);
    for (const char* source : {"codex", "claude", "status claude", "status codex", "read cursor []"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(source))) << source << ": a forced pass asks every source at once";

    log.clear();
    controller->disable();
    clock.advance(900s);
    settle();
    // Even 900 s, many times the interval, brings no pass. The forced one below must still call
    // its completion, or passNow would wait in vain.
    EXPECT_EQ(log, QStringList{QStringLiteral("stop")}) << "off: the scanner stops watching and no pass runs";
    passNow(true);
    EXPECT_EQ(log, QStringList{QStringLiteral("stop")});
}

TEST_F(AIUsageControllerTest, OnePassRunsAtATimeAndStaleMeansMoreThanTwentySeconds) {
    make();
    controller->enable();
    settle();
    log.clear();
    controller->refreshIfStale();
    // Exactly 20 s is still fresh; the extra second further down makes it stale.
    clock.advance(20s);
    controller->refreshIfStale();
    settle();
    EXPECT_TRUE(log.isEmpty());
    clock.advance(1s);
    controller->refreshIfStale();
    settle();
    EXPECT_EQ(log.value(0), QStringLiteral("scan"));

    log.clear();
    // The held scan keeps the first pass open, so the second call is certain to meet a running
    // one.
    scanner->hold = true;
    controller->refreshNow();
    bool second = false;
    controller->refresh(true, [&] { second = true; });
    EXPECT_TRUE(testing::waitUntil([&] { return second; })) << "a second caller returns at once";
    EXPECT_TRUE(controller->isRefreshing());
    EXPECT_EQ(log, QStringList{QStringLiteral("scan")});
    // Hold is cleared before the kept scan is answered with an empty usage, so a later scan cannot
    // get stuck.
    scanner->hold = false;
    scanner->held.takeFirst()({});
    settle();
}

TEST_F(AIUsageControllerTest, CodexAndClaudeLimitsMapEveryOutcomeToItsMessage) {
    make();
    controller->enable();
    settle();
    // The clock stands still in this test, so this moment stays now for every pass.
    const QDateTime now = clock.wallNow();
    const AIUsageWindow weekly{40, 10080, now.addDays(2), std::nullopt};

    struct Case {
        std::optional<codexlive::Failure> failure;
        QString issue;
    };
    // A rejection is told apart by its status: 401 asks the user to open Codex, while 429 names
    // the number and falls back to the log.
    const QList<Case> cases{
        {codexlive::Failure{codexlive::Failure::Kind::expired, 0},
         QStringLiteral("Codex's sign-in has expired. Open Codex once. Showing what its log last said.")},
        {codexlive::Failure{codexlive::Failure::Kind::rejected, 401},
         QStringLiteral("OpenAI didn't accept Codex's sign-in. Open Codex once.")},
        {codexlive::Failure{codexlive::Failure::Kind::rejected, 429}, QStringLiteral("OpenAI answered 429. Showing the log.")},
        {codexlive::Failure{codexlive::Failure::Kind::unreachable, 0},
         QStringLiteral("OpenAI couldn't be reached. Showing what Codex's log last said.")},
    };
    // One success comes first, because the failures below must leave its lanes and account in
    // place.
    codexAnswer = std::pair(QList<AIUsageLane>{lane(QStringLiteral("codex"), {weekly}, now, QStringLiteral("Live"))},
                            AIAccount{QStringLiteral("me@example.com"), std::nullopt, std::nullopt, std::nullopt});
    passNow(true);
    for (const Case& c : cases) {
        codexAnswer = std::unexpected(*c.failure);
        passNow(true);
        EXPECT_EQ(controller->issues().value(AIProvider::codex), c.issue);
        EXPECT_EQ(controller->lanes(AIProvider::codex).value(0).windows, QList<AIUsageWindow>{weekly})
            << "the earlier live lanes stay";
    }
    // The plan comes from the sign-in and the answer's account is empty. Merging field by field
    // keeps the e-mail from the earlier success; replacing the account would lose it.
    codexSignIn->account.plan = QStringLiteral("pro");
    codexAnswer = std::pair(QList<AIUsageLane>{}, AIAccount{});
    passNow(true);
    EXPECT_FALSE(controller->issues().contains(AIProvider::codex)) << "a success removes the issue";
    EXPECT_EQ(controller->accounts().value(AIProvider::codex),
              (AIAccount{QStringLiteral("me@example.com"), QStringLiteral("pro"), std::nullopt, std::nullopt}))
        << "a plan alone is merged and keeps the known e-mail";

    // Without credentials the pass sets the issue itself and makes no request.
    codexSignIn.reset();
    log.clear();
    passNow(true);
    EXPECT_EQ(controller->issues().value(AIProvider::codex),
              QStringLiteral("Sign in to Codex on this computer to see live limits."));
    EXPECT_FALSE(log.contains(QStringLiteral("codex"))) << "no request without a sign-in";

    // These lanes come from the scan and take over when live limits are off, which the id log
    // shows.
    scanner->usage[AIProvider::codex].lanes = {lane(QStringLiteral("log"), {weekly}, now, QStringLiteral("Log"))};
    controller->setLiveCodex(false);
    // The issue goes as soon as the setting changes, before any new pass.
    EXPECT_FALSE(controller->issues().contains(AIProvider::codex));
    passNow(true);
    EXPECT_EQ(controller->lanes(AIProvider::codex).value(0).id, QStringLiteral("log")) << "the scanned lanes show";

    // Two outcomes have a fixed message, while a failure shows the text it brought along.
    const QList<std::pair<claudeusage::Outcome, QString>> outcomes{
        {{claudeusage::Outcome::Kind::notInstalled, {}}, AIUsageController::claudeNotInstalled},
        {{claudeusage::Outcome::Kind::timedOut, {}}, AIUsageController::claudeTimedOut},
        {{claudeusage::Outcome::Kind::failed, QStringLiteral("Claude Code asked to log in.")},
         QStringLiteral("Claude Code asked to log in.")},
    };
    // The saved limits are read whatever the refresher's outcome, so an error is shown beside the
    // last known lanes instead of replacing them.
    claudeSaved = std::pair(QList<AIUsageLane>{lane(QStringLiteral("claude"), {weekly}, now, QStringLiteral("Claude Code"))},
                            AIAccount{std::nullopt, QStringLiteral("max"), std::nullopt, std::nullopt});
    for (const auto& [outcome, issue] : outcomes) {
        claudeOutcome = outcome;
        passNow(true);
        EXPECT_EQ(controller->issues().value(AIProvider::claude), issue);
        EXPECT_EQ(controller->lanes(AIProvider::claude).size(), 1) << "the saved lanes still show";
    }
    claudeOutcome = {claudeusage::Outcome::Kind::refreshed, {}};
    passNow(true);
    EXPECT_FALSE(controller->issues().contains(AIProvider::claude));
    EXPECT_EQ(controller->accounts().value(AIProvider::claude).plan, QStringLiteral("max"));
}

TEST_F(AIUsageControllerTest, TheClaudeRefresherRunsOnlyWhenTheSavedLimitsAreOlderThanItsInterval) {
    make();
    controller->enable();
    settle();
    // Sets how long ago the limits were saved, runs one normal pass and tells whether the
    // refresher was started. No value means never saved, and a negative number puts the saved time
    // in the future.
    const auto ran = [&](std::optional<qint64> savedMinutesAgo) {
        claudeSavedAt = savedMinutesAgo ? std::optional(clock.wallNow().addSecs(-*savedMinutesAgo * 60)) : std::nullopt;
        log.clear();
        passNow(false);
        return log.contains(QStringLiteral("claude"));
    };
    // The first pass ran it (nothing saved); 16 minutes on, saved 10 minutes ago: no run.
    clock.advance(16min);
    // Two conditions must hold: the saved limits and the last run must both be older than the
    // interval. Here the last run is old enough but the limits are not; with the run 5 minutes old
    // further down it is the other way round.
    EXPECT_FALSE(ran(10));
    clock.advance(1min);
    EXPECT_TRUE(ran(20)) << "saved 20 minutes ago, last run 17 minutes ago";
    clock.advance(5min);
    EXPECT_FALSE(ran(20)) << "the refresher ran 5 minutes ago";
    clock.advance(11min);
    EXPECT_TRUE(ran(std::nullopt)) << "nothing saved counts as the distant past";
    clock.advance(30min);
    EXPECT_TRUE(ran(-60)) << "a saved time ahead of the clock never holds it back";

    controller->setClaudeRefreshMinutes(0);
    clock.advance(2h);
    EXPECT_FALSE(ran(std::nullopt)) << "interval 0: never on the loop";
    log.clear();
    // Interval 0 stops the automatic runs but leaves the manual one.
    passNow(true);
    EXPECT_TRUE(log.contains(QStringLiteral("claude"))) << "but on a forced refresh";
}

TEST_F(AIUsageControllerTest, ServicesAreReadTogetherAndEachResultLandsAsItFinishes) {
    make();
    controller->enable();
    settle();
    // The three services cover three paths: Cursor is read without a key, Poe has a key and an
    // extra, and DeepSeek needs a key that is missing.
    controller->setServiceEnabled(AIService::cursor, true);
    controller->setServiceEnabled(AIService::poe, true);
    controller->setServiceEnabled(AIService::deepseek, true);
    controller->setServiceExtra(AIService::poe, QStringLiteral("extra"));
    // Written straight into the keychain, since saving through the controller would start a read
    // of its own.
    keychain.store(AIServiceKeyStore::keychainService, QStringLiteral("poe"), QByteArray("poe-key"));
    const AIServiceReading cursorReading{{}, {{QStringLiteral("Plan"), QStringLiteral("Pro")}}, std::nullopt,
                                         std::nullopt, clock.wallNow()};
    serviceAnswers[AIService::cursor] = cursorReading;
    serviceAnswers[AIService::poe] = AIServiceReading{};
    // Poe's answer is held back, which shows whether the others wait for it.
    heldServices = {AIService::poe};

    log.clear();
    controller->refreshNow();
    // Cursor's reading and DeepSeek's issue must land while Poe is still open. If results were
    // stored together at the end, this would never become true.
    EXPECT_TRUE(testing::waitUntil([&] {
        return controller->serviceReadings().contains(AIService::cursor)
               && controller->serviceIssues().contains(AIService::deepseek) && !heldReads.isEmpty();
    }));
    EXPECT_TRUE(controller->servicesRefreshing()) << "Poe has not answered yet";
    EXPECT_EQ(controller->serviceIssues().value(AIService::deepseek), QStringLiteral("Add an API key to read it."));
    EXPECT_FALSE(log.contains(QStringLiteral("read deepseek []"))) << "no request without a key";
    EXPECT_TRUE(log.contains(QStringLiteral("read poe [poe-key] extra")));

    // Poe is removed while its request is under way. When the answer is released, the controller
    // has to check again that the service is still enabled.
    controller->setServiceEnabled(AIService::poe, false);
    ASSERT_FALSE(heldReads.isEmpty());
    heldReads.takeFirst().second();
    settle();
    EXPECT_FALSE(controller->servicesRefreshing());
    EXPECT_FALSE(controller->serviceReadings().contains(AIService::poe)) << "a late result of a removed service is dropped";

    log.clear();
    heldServices.clear();
    // 200 s lie beyond the loop's interval but within the services' pause of 300 s.
    clock.advance(200s);
    passNow(false);
    EXPECT_FALSE(log.contains(QStringLiteral("read cursor []"))) << "services are read at most every 300 s";
    // A failure adds an issue beside the reading and does not clear it, so both are present
    // afterwards.
    serviceAnswers[AIService::cursor] = std::unexpected(AIServiceError::unreachable(QStringLiteral("HTTP 503")));
    passNow(true);
    EXPECT_EQ(controller->serviceReadings().value(AIService::cursor), cursorReading) << "the last good reading stays";
    EXPECT_EQ(controller->serviceIssues().value(AIService::cursor), AIServiceError::unreachable(QStringLiteral("HTTP 503")).message());

    // A saved key is read at once, also while AI usage is off; a failed save reads nothing.
    controller->disable();
    serviceAnswers[AIService::deepseek] = AIServiceReading{};
    log.clear();
    controller->saveServiceKey(QStringLiteral("  ds-key \n"), AIService::deepseek);
    ASSERT_TRUE(testing::waitUntil([&] { return controller->serviceReadings().contains(AIService::deepseek); }));
    // The full comparison shows that exactly one read ran, with the trimmed key, and no scan or
    // other source.
    EXPECT_EQ(log, QStringList{QStringLiteral("read deepseek [ds-key]")});
    EXPECT_FALSE(controller->serviceIssues().contains(AIService::deepseek));
    // A refused save shows the keyring's own text behind a fixed sentence, and no read follows, so
    // no request goes out with the key that was not stored.
    keychain.failAddsWith(platform::PlatformError{QStringLiteral("The keyring is locked.")});
    log.clear();
    controller->saveServiceKey(QStringLiteral("other"), AIService::deepseek);
    ASSERT_TRUE(testing::waitUntil([&] { return controller->serviceIssues().contains(AIService::deepseek); }));
    EXPECT_EQ(controller->serviceIssues().value(AIService::deepseek),
              QStringLiteral("The key couldn't be saved in the keyring. The keyring is locked."));
    EXPECT_TRUE(log.isEmpty());
    keychain.failAddsWith(std::nullopt);
    // An empty key removes the stored one. The issue changes from the failed save to the missing
    // key, and the earlier reading stays.
    controller->saveServiceKey(QString(), AIService::deepseek);
    ASSERT_TRUE(testing::waitUntil([&] {
        return controller->serviceIssues().value(AIService::deepseek) == QStringLiteral("Add an API key to read it.");
    })) << "removing the key reads the service again, which now needs one";
    EXPECT_TRUE(controller->serviceReadings().contains(AIService::deepseek));

    log.clear();
    bool stored = false;
    // The optional callback reports whether the key was stored. Z.ai is not enabled, so the key is
    // kept for later without a request.
    controller->saveServiceKey(QStringLiteral("zai-key"), AIService::zai, [&](bool ok) { stored = ok; });
    ASSERT_TRUE(testing::waitUntil([&] { return stored; }));
    // Gives an unwanted read the time to appear in the log before it is checked.
    settle();
    EXPECT_EQ(keychain.secret(AIServiceKeyStore::keychainService, QStringLiteral("zai")), QByteArray("zai-key"));
    EXPECT_TRUE(log.isEmpty()) << "a service that is not added is not read";
}

TEST_F(AIUsageControllerTest, AlertsComeOncePerWindowPeriodAndTurningOffKeepsAccountsAndReadings) {
    make();
    controller->enable();
    controller->setNotifyAt(80);
    settle();
    const QDateTime now = clock.wallNow();
    // A session window of 300 minutes with its reset an hour ahead, just below the threshold
    // although it would round to 80.
    const AIUsageWindow session{79.6, 300, now.addSecs(3600), std::nullopt};
    codexAnswer = std::pair(QList<AIUsageLane>{lane(QStringLiteral("codex"), {session}, now, QStringLiteral("Live"))},
                            AIAccount{QStringLiteral("me@example.com"), std::nullopt, std::nullopt, std::nullopt});
    passNow(true);
    EXPECT_TRUE(notifications.posted.isEmpty()) << "79.6 is below 80";
    // Changes the scripted answer in place; the same reset time keeps it in the same period.
    codexAnswer->first.first().windows.first().usedPercent = 85;
    // Two passes see the window at 85, and the second must stay silent.
    passNow(true);
    passNow(true);
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Codex: 85% of the session limit used"));
    EXPECT_TRUE(notifications.posted[0].passive);
    // A later reset time makes a new period although the percentage is unchanged.
    codexAnswer->first.first().windows.first().resetsAt = now.addSecs(7200);
    passNow(true);
    EXPECT_EQ(notifications.posted.size(), 2) << "a new period alerts again";
    EXPECT_EQ(controller->meterWindows().value(0).first, AIProvider::codex);

    controller->setServiceEnabled(AIService::cursor, true);
    serviceAnswers[AIService::cursor] = AIServiceReading{};
    passNow(true);
    controller->disable();
    // Lanes and scanned usage are emptied when AI usage is turned off, while accounts and service
    // readings are kept.
    EXPECT_TRUE(controller->lanes(AIProvider::codex).isEmpty());
    EXPECT_TRUE(controller->usage().isEmpty());
    EXPECT_TRUE(controller->accounts().contains(AIProvider::codex));
    EXPECT_TRUE(controller->serviceReadings().contains(AIService::cursor));
}

TEST_F(AIUsageControllerTest, WeeklySpendCoversThreeSevenDayPeriodsPricedUpToNow) {
    const QDateTime now = clock.wallNow();
    AIProviderUsage usage;
    usage.provider = AIProvider::claude;
    AIHourTokens tokens;
    // One million tokens make the cost equal to the catalog's input rate, which is 10.
    tokens.shortContext.input = 1'000'000;
    // Whole-number division rounds down to the hour and one more hour is taken off: 7250 s becomes
    // 7200, then 3600. The hour has thus ended before now and counts in full.
    const QDateTime hour = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 3600 * 3600 - 3600, QTimeZone::utc());
    usage.hours[hour][QStringLiteral("claude-opus")] = tokens;
    // Eight days earlier falls into the second period, which runs from 12 to 5 days ago.
    usage.hours[hour.addDays(-8)][QStringLiteral("claude-opus")] = tokens;
    // The weekly window's reset, two days ahead, fixes where the periods end; the others follow in
    // steps of seven days.
    usage.lanes = {lane(QStringLiteral("claude"), {AIUsageWindow{50, 10080, now.addDays(2), std::nullopt}}, now,
                        QStringLiteral("Log"))};
    scanner->usage[AIProvider::claude] = usage;
    make();
    controller->enable();
    settle();
    // Each entry holds start, end and cost, newest first. The newest runs from 5 days ago to 2
    // days ahead, so it is still open, and the third has no tokens and costs 0 but is listed all
    // the same.
    const auto spend = controller->weeklySpend(AIProvider::claude, 3, now);
    ASSERT_EQ(spend.size(), 3);
    EXPECT_EQ(std::get<1>(spend[0]), now.addDays(2));
    EXPECT_EQ(std::get<0>(spend[0]), now.addDays(-5));
    EXPECT_EQ(std::get<1>(spend[2]), now.addDays(-12));
    EXPECT_DOUBLE_EQ(std::get<2>(spend[0]).dollars, 10);
    EXPECT_DOUBLE_EQ(std::get<2>(spend[1]).dollars, 10);
    EXPECT_DOUBLE_EQ(std::get<2>(spend[2]).dollars, 0);
    // Asking for no periods, or for a provider without any usage, gives an empty list rather than
    // rows of zeros.
    EXPECT_TRUE(controller->weeklySpend(AIProvider::claude, 0, now).isEmpty());
    EXPECT_TRUE(controller->weeklySpend(AIProvider::codex, 3, now).isEmpty());
}

} // namespace
} // namespace talvorn
