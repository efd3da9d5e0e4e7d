#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace talvorn;

namespace {

// A peer holding named objects with one value each, as an adapter sees it. It can go away, and an
// object can vanish.
struct FakePeer {
    std::mutex mutex;
    QMap<QString, int> values;
    bool away = false;
    QStringList log;
    // An adapter's write to this object waits, the peer's lock released, until `released`.
    QString holdAt;
    bool held = false;
    bool released = false;
    std::condition_variable turn;
};

class FakeAdapter final : public PeerChangeAdapter {
public:
    FakeAdapter(std::shared_ptr<FakePeer> peer, QString kind, OnReturn onReturn = OnReturn::reapply)
        : m_peer(std::move(peer))
        , m_kind(std::move(kind))
        , m_onReturn(onReturn) {}

    QString kind() const override { return m_kind; }
    OnReturn onPeerReturn() const override { return m_onReturn; }
    QStringList legacyKeys() const override { return {QStringLiteral("talvorn.old.v1")}; }
    QList<PeerChange> adoptLegacy(const QString&, const QVariant& value) const override {
        const QVariantMap old = value.toMap();
        if (!old.contains("name"))
            return {};
        return {PeerChange{PeerChange::soundServer, {}, old.value("name").toString(), {},
                           old.value("was").toInt(), old.value("ours").toInt(), false, PeerChange::State::applied, {}}};
    }
    PeerChangeResult undo(const PeerChange& change) override { return write(change, change.before.toInt(), "undo"); }
    PeerChangeResult reapply(const PeerChange& change) override { return write(change, change.ours.toInt(), "reapply"); }

private:
    PeerChangeResult write(const PeerChange& change, int value, const char* what) {
        std::unique_lock lock(m_peer->mutex);
        if (change.object == m_peer->holdAt && !m_peer->released) {
            m_peer->held = true;
            m_peer->turn.notify_all();
            m_peer->turn.wait_for(lock, std::chrono::seconds(10), [&] { return m_peer->released; });
        }
        m_peer->log.append(QStringLiteral("%1 %2").arg(QLatin1String(what), change.object));
        if (m_peer->away)
            return {PeerChangeResult::Outcome::peerAway, {}, {}, {}};
        if (!m_peer->values.contains(change.object))
            return {PeerChangeResult::Outcome::gone, QStringLiteral("%1 is no longer there.").arg(change.object), {}, {}};
        m_peer->values[change.object] = value;
        return {};
    }

    std::shared_ptr<FakePeer> m_peer;
    QString m_kind;
    OnReturn m_onReturn;
};

PeerChange change(const QString& kind, const QString& object, int before, int ours, bool durableFirst = false) {
    return PeerChange{PeerChange::soundServer, kind, object, {}, before, ours, durableFirst, PeerChange::State::pending, {}};
}

class PeerChangeJournalTest : public ::testing::Test {
protected:
    // One run of the program: a journal over the same stored defaults, with both kinds registered.
    std::unique_ptr<PeerChangeJournal> run() {
        auto journal = std::make_unique<PeerChangeJournal>(&defaults);
        journal->addAdapter(std::make_shared<FakeAdapter>(peer, QStringLiteral("level")));
        journal->addAdapter(
            std::make_shared<FakeAdapter>(peer, QStringLiteral("hold"), PeerChangeAdapter::OnReturn::undo));
        return journal;
    }
    // Makes a change the way a tool does: recorded, then written to the peer.
    void make(PeerChangeJournal& journal, const PeerChange& made) {
        ASSERT_OK(journal.record(made));
        std::lock_guard lock(peer->mutex);
        peer->values[made.object] = made.ours.toInt();
    }
    static QList<PeerChangeReport> awaitPass(PeerChangeJournal& journal, const std::function<void()>& begin) {
        QSignalSpy passes(&journal, &PeerChangeJournal::passFinished);
        begin();
        EXPECT_TRUE(passes.count() > 0 || passes.wait(5000)) << "the journal's pass did not end within 5 s";
        return passes.isEmpty() ? QList<PeerChangeReport>{} : passes.first().at(1).value<QList<PeerChangeReport>>();
    }
    int value(const QString& object) {
        std::lock_guard lock(peer->mutex);
        return peer->values.value(object, -1);
    }

    platform::FakeDefaults defaults;
    std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();
};

TEST_F(PeerChangeJournalTest, ADurableFirstChangeIsOnDiskBeforeItIsMadeAndARefusedNoteStopsIt) {
    auto journal = run();
    journal->start();
    const int synced = defaults.synchronizeCount();
    ASSERT_OK(journal->record(change("level", "firefox", 100, 31, true)));
    EXPECT_GT(defaults.synchronizeCount(), synced) << "a durable-first change is made durable before it is made";
    const auto stored = PeerChange::decode(defaults.data(PeerChangeJournal::key).value_or(QByteArray{}));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(stored->first().before, QJsonValue(100));

    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    const auto refused = journal->record(change("level", "mpv", 100, 50, true));
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().message.isEmpty());
    EXPECT_FALSE(journal->entry("level", "mpv")) << "a change that could not be noted is not kept either";
}

// What the peer holds after each way a run can end, for a kind written again at the peer's return and
// for one put back then.
TEST_F(PeerChangeJournalTest, EachEndOfARunPutsBackWhatItChanged) {
    enum class End { killed, quit, peerRestarted };
    struct Case {
        const char* name;
        const char* kind;
        End end;
        int expected;       // the object's value once the run ended (and the next start ran, when killed)
        bool entryRemains;  // the journal still holds the entry afterwards
    };
    const Case cases[] = {
        {"killed, level", "level", End::killed, 100, false},
        {"killed, hold", "hold", End::killed, 100, false},
        {"quit, level", "level", End::quit, 100, false},
        {"quit, hold", "hold", End::quit, 100, false},
        {"server restarted, level", "level", End::peerRestarted, 31, true},
        {"server restarted, hold", "hold", End::peerRestarted, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setPersistentDomain({});
        {
            std::lock_guard lock(peer->mutex);
            peer->values = {{"mic", 100}};
        }
        auto journal = run();
        journal->start();
        make(*journal, change(c.kind, "mic", 100, 31));
        switch (c.end) {
        case End::killed:
            journal.reset();
            journal = run();
            awaitPass(*journal, [&] { journal->start(); });
            break;
        case End::quit: {
            bool done = false;
            awaitPass(*journal, [&] { journal->finishForQuit([&] { done = true; }); });
            EXPECT_TRUE(done);
            break;
        }
        case End::peerRestarted:
            {
                // The restarted server forgot our value.
                std::lock_guard lock(peer->mutex);
                peer->values["mic"] = 100;
            }
            awaitPass(*journal, [&] { journal->peerReturned(PeerChange::soundServer); });
            break;
        }
        EXPECT_EQ(value("mic"), c.expected);
        EXPECT_EQ(journal->entry(c.kind, "mic").has_value(), c.entryRemains);
        EXPECT_EQ(defaults.data(PeerChangeJournal::key).has_value(), c.entryRemains);
    }
}

TEST_F(PeerChangeJournalTest, AnObjectGoneByNameIsKeptAndSaidUntilItIsBack) {
    {
        auto journal = run();
        make(*journal, change("level", "headset", 100, 40));
        make(*journal, change("level", "speakers", 80, 20));
    }
    peer->values.remove("headset");
    auto journal = run();
    QSignalSpy lost(journal.get(), &PeerChangeJournal::lostChanged);
    const auto reports = awaitPass(*journal, [&] { journal->start(); });
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports.first().leftover);
    EXPECT_EQ(value("speakers"), 80);
    ASSERT_EQ(journal->lost().size(), 1);
    EXPECT_EQ(journal->lost().first().object, "headset");
    EXPECT_EQ(journal->lost().first().note, "headset is no longer there.");
    EXPECT_EQ(lost.count(), 1);

    // Still kept at the next start, and put back once the peer has it again.
    journal = run();
    EXPECT_EQ(journal->lost().size(), 1);
    peer->values["headset"] = 40;
    awaitPass(*journal, [&] { journal->peerReturned(PeerChange::soundServer); });
    EXPECT_EQ(value("headset"), 100);
    EXPECT_TRUE(journal->entries().isEmpty());
}

TEST_F(PeerChangeJournalTest, WhatAQuitCouldNotPutBackWhileThePeerWasAwayIsPutBackAtTheNextStart) {
    {
        auto journal = run();
        journal->start();
        make(*journal, change("level", "firefox", 100, 31));
        peer->away = true;
        awaitPass(*journal, [&] { journal->finishForQuit([] {}); });
        EXPECT_TRUE(journal->entry("level", "firefox"));
    }
    peer->away = false;
    auto journal = run();
    awaitPass(*journal, [&] { journal->start(); });
    EXPECT_EQ(value("firefox"), 100);
    EXPECT_TRUE(journal->entries().isEmpty());
}

TEST_F(PeerChangeJournalTest, AChangeMadeAgainOverALeftoverKeepsTheValueFromBeforeUs) {
    {
        auto journal = run();
        make(*journal, change("level", "firefox", 100, 31));
    }
    auto journal = run();
    EXPECT_TRUE(journal->isLeftover("level", "firefox"));
    // The tool sees our old value on the object and records it as the value before.
    make(*journal, change("level", "firefox", 31, 50));
    EXPECT_FALSE(journal->isLeftover("level", "firefox"));
    awaitPass(*journal, [&] { journal->finishForQuit([] {}); });
    EXPECT_EQ(value("firefox"), 100);
}

// A tool made after the start (as in safe mode) records again what a killed run left, to keep it on,
// while the start's pass has it queued or is putting it back: the tool's value stays, and so does its
// entry.
TEST_F(PeerChangeJournalTest, ALeftoverAToolTakesOverWhileTheStartPassHasItIsNeitherUndoneNorForgotten) {
    struct Case {
        const char* name;
        const char* heldAt;  // the object whose put-back the worker is in when the tool records
    };
    const Case cases[] = {
        {"taken over while still queued", "earlier"},
        {"taken over while being put back", "caps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setPersistentDomain({});
        {
            std::lock_guard lock(peer->mutex);
            peer->values = {{"earlier", 7}, {"caps", 100}};
            peer->holdAt.clear();
            peer->held = peer->released = false;
        }
        {
            auto killed = run();
            make(*killed, change("level", "earlier", 5, 7));
            make(*killed, change("level", "caps", 100, 31));
        }
        auto journal = run();
        {
            std::lock_guard lock(peer->mutex);
            peer->holdAt = c.heldAt;
        }
        QSignalSpy passes(journal.get(), &PeerChangeJournal::passFinished);
        journal->start();
        {
            std::unique_lock lock(peer->mutex);
            ASSERT_TRUE(peer->turn.wait_for(lock, std::chrono::seconds(5), [&] { return peer->held; }))
                << "the start's pass did not reach " << c.heldAt << " within 5 s";
        }
        // The tool finds our old value on the object and keeps the change on.
        make(*journal, change("level", "caps", 31, 31));
        {
            std::lock_guard lock(peer->mutex);
            peer->released = true;
        }
        peer->turn.notify_all();
        ASSERT_TRUE(passes.wait(5000)) << "the start's pass did not end within 5 s";
        EXPECT_EQ(value("earlier"), 5);
        EXPECT_EQ(value("caps"), 31) << "the tool's value is on the object";
        const auto kept = journal->entry("level", "caps");
        ASSERT_TRUE(kept) << "the tool's entry is still in the journal";
        EXPECT_EQ(kept->before, QJsonValue(100));
        awaitPass(*journal, [&] { journal->finishForQuit([] {}); });
        EXPECT_EQ(value("caps"), 100) << "the quit still puts back what was there before any run";
    }
}

// A quit asked while the peer's return is still writing our value again puts it back after that pass,
// rather than finding nothing free to take and leaving our value on until the next start.
TEST_F(PeerChangeJournalTest, AQuitDuringThePeersReturnPutsBackWhatThatPassWroteAgain) {
    peer->values = {{"caps", 100}};
    auto journal = run();
    awaitPass(*journal, [&] { journal->start(); });
    make(*journal, change("level", "caps", 100, 31));
    peer->values["caps"] = 100;
    peer->holdAt = "caps";
    QSignalSpy passes(journal.get(), &PeerChangeJournal::passFinished);
    journal->peerReturned(PeerChange::soundServer);
    {
        std::unique_lock lock(peer->mutex);
        ASSERT_TRUE(peer->turn.wait_for(lock, std::chrono::seconds(5), [&] { return peer->held; }))
            << "the peer's return did not reach caps within 5 s";
    }
    int quitsDone = 0;
    bool quitDone = false;
    journal->finishForQuit([&] { ++quitsDone; });
    // A quit cancelled and asked again before the pass ends: both are answered.
    journal->finishForQuit([&] {
        ++quitsDone;
        quitDone = true;
    });
    EXPECT_FALSE(quitDone) << "the quit waits for the pass still out";
    {
        std::lock_guard lock(peer->mutex);
        peer->released = true;
    }
    peer->turn.notify_all();
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return quitDone; }, 5000)) << "the quit's put-back within 5 s";
    EXPECT_EQ(value("caps"), 100);
    EXPECT_TRUE(journal->entries().isEmpty());
    EXPECT_EQ(quitsDone, 2);
    EXPECT_GE(passes.count(), 2);
}

TEST_F(PeerChangeJournalTest, AnOldKeyIsReadIntoTheJournalOnceAndLeftWhenItSaysNothingReadable) {
    const QString old = QStringLiteral("talvorn.old.v1");
    const QVariantMap left{{"name", "mic"}, {"was", 100}, {"ours", 31}};
    peer->values["mic"] = 31;
    ASSERT_OK(defaults.setValue(old, left));
    {
        auto journal = run();
        EXPECT_EQ(journal->entries().size(), 1) << "read as its adapter is added";
        EXPECT_FALSE(defaults.value(old)) << "the old key goes once the journal has what it said";
    }
    // A run killed after the journal kept it but before the key went: read again, still one entry.
    ASSERT_OK(defaults.setValue(old, left));
    auto journal = run();
    EXPECT_EQ(journal->entries().size(), 1);
    awaitPass(*journal, [&] { journal->start(); });
    EXPECT_EQ(value("mic"), 100);
    EXPECT_TRUE(journal->entries().isEmpty());

    // An older build ran and left it again: read again.
    peer->values["mic"] = 31;
    ASSERT_OK(defaults.setValue(old, QVariantMap{{"name", "mic"}, {"was", 70}, {"ours", 31}}));
    journal = run();
    awaitPass(*journal, [&] { journal->start(); });
    EXPECT_EQ(value("mic"), 70);

    // One that says nothing the journal can read is left as it is.
    ASSERT_OK(defaults.setValue(old, QVariantMap{{"uid", 7}}));
    journal = run();
    EXPECT_TRUE(journal->entries().isEmpty());
    EXPECT_EQ(defaults.value(old), QVariant(QVariantMap{{"uid", 7}}));
}

TEST_F(PeerChangeJournalTest, AStoredJournalThatCannotBeReadIsKeptAsideNotWrittenOver) {
    ASSERT_OK(defaults.setValue(PeerChangeJournal::key, QByteArray("{not json")));
    auto journal = run();
    EXPECT_TRUE(journal->entries().isEmpty());
    EXPECT_EQ(defaults.data(PeerChangeJournal::key + ".recovery"), QByteArray("{not json"));
}

} // namespace
