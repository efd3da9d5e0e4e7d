/*
 * Drives a TeleprompterController through its script library, stored settings, timed playback and
 * voice following without real time, storage, microphone or window. The fixture builds the
 * controller over a fake clock and fake defaults, and gives it factories for a fake listener and a
 * fake strip. Those fakes write what they are told into logs the fixture owns, so a test can still
 * read them after the controller has dropped the object. Time passes when a test advances the
 * clock, which is what fires countdown steps, the end of playback and delayed saves. Voice
 * following needs two steps in order: the test answers the pending start, then sends words through
 * the current listener.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace talvorn {
namespace {

using Kind = TeleprompterController::PhaseKind;
using Phase = TeleprompterController::Phase;

// A listener that starts when the test says so, with what the test says.
class FakeListener final : public TeleprompterListener {
public:
    // Kept outside the listener because the controller owns and destroys the listeners it makes;
    // the counts run on across all listeners made in one test.
    struct Log {
        int started = 0;
        int stopped = 0;
        // The answer the controller waits for after a start: calling it with nullopt reports
        // success, with a text it reports why listening failed.
        std::function<void(std::optional<QString>)> pending;
        FakeListener* current = nullptr;
    };
    explicit FakeListener(Log& log) : m_log(log) {}
    // Clears the pointer only if it is still this listener's, so destroying an old listener after
    // a newer one has started does not lose the newer one.
    ~FakeListener() override {
        if (m_log.current == this)
            m_log.current = nullptr;
    }
    // Does not answer by itself, which leaves the controller in its starting state until the test
    // calls pending.
    void start(std::function<void(std::optional<QString>)> done) override {
        ++m_log.started;
        m_log.pending = std::move(done);
        m_log.current = this;
    }
    // Leaves pending and current as they are, so a test can still deliver an answer after the
    // stop.
    void stop() override { ++m_log.stopped; }

private:
    Log& m_log;
};

class FakeStrip final : public TeleprompterStripHost {
public:
    // sharing stays empty until the controller passes a value, which tells "never told" apart from
    // "told false".
    struct Log {
        bool shown = false;
        int shows = 0;
        std::optional<bool> sharing;
    };
    explicit FakeStrip(Log& log) : m_log(log) {}
    void show() override {
        m_log.shown = true;
        ++m_log.shows;
    }
    void hide() override { m_log.shown = false; }
    void setVisibleWhenSharing(bool visible) override { m_log.sharing = visible; }

private:
    Log& m_log;
};

// Words are numbered from 0, so a count of 3 gives "word0 word1 word2"; the count sets the reading
// time at a given speed.
QString wordsText(int count) {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    return words.join(QLatin1Char(' '));
}

class TeleprompterControllerTest : public ::testing::Test {
protected:
    // With withListener false, makeListener stays an empty function, which stands for a system
    // without speech recognition. Controllers made in one test share the same defaults, clock and
    // logs.
    std::unique_ptr<TeleprompterController> make(bool withListener = true) {
        TeleprompterController::Dependencies deps{defaults, clock};
        if (withListener)
            deps.makeListener = [this] { return std::make_unique<FakeListener>(listeners); };
        deps.makeStrip = [this](TeleprompterController&) { return std::make_unique<FakeStrip>(strip); };
        return std::make_unique<TeleprompterController>(std::move(deps));
    }
    // Decodes what was really written to the defaults, not the controller's own state; nullopt
    // means either no record or one that does not decode.
    std::optional<TeleprompterStored> stored() const {
        const auto bytes = defaults.data(TeleprompterController::storageKey);
        if (!bytes)
            return std::nullopt;
        auto s = TeleprompterStored::fromJson(*bytes);
        return s ? std::optional(*s) : std::nullopt;
    }
    // Where the strip stands at this moment: motion().progress is the place the current motion
    // began from, and the rate carries it on from there.
    double position(const TeleprompterController& c) const { return c.motion().position(c.now()); }

    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    FakeListener::Log listeners;
    FakeStrip::Log strip;
};

TEST_F(TeleprompterControllerTest, TheLibraryKeepsItsLimitsAndSavesAtOnce) {
    auto c = make();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(c->addScript(QStringLiteral("Script %1").arg(i)));
    // The write count is taken at the limit, so the refused add can be shown to save nothing.
    const int writes = defaults.writeCount();
    EXPECT_FALSE(c->addScript(QStringLiteral("one more")));
    EXPECT_EQ(c->message(), QStringLiteral("The library holds 50 scripts. Delete one to add another."));
    EXPECT_EQ(defaults.writeCount(), writes);
    // New scripts go to the front of the list, so last() is an old one; removing it makes room,
    // and the next successful add also clears the message.
    c->deleteScript(c->scripts().last().id);
    ASSERT_TRUE(c->addScript(QStringLiteral("fits again")));
    EXPECT_EQ(c->message(), std::nullopt);
    EXPECT_EQ(c->scripts().first().text, QStringLiteral("fits again"));
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->scripts.size(), 50);
}

TEST_F(TeleprompterControllerTest, LongTextsAreCutAndALargeStoredLibraryLoadsItsFirstFifty) {
    auto c = make();
    const QUuid id = *c->addScript(QString(200001, QLatin1Char('x')));
    // One character over the limit is dropped, both on adding and on updating.
    EXPECT_EQ(c->script(id)->text.size(), 200000);
    c->updateScript(id, QString(200001, QLatin1Char('y')));
    EXPECT_EQ(c->script(id)->text, QString(200000, QLatin1Char('y')));

    TeleprompterStored big;
    for (int i = 0; i < 60; ++i)
        big.scripts.append(TeleprompterScript{QUuid::createUuid(), QString::number(i), clock.wallNow()});
    platform::FakeDefaults other;
    ASSERT_TRUE(other.setValue(TeleprompterController::storageKey, big.toJson()));
    // No listener or strip factory is needed here, since nothing is played. Of the 60 stored
    // scripts, the list is cut to 50 and still begins with "0".
    TeleprompterController loaded(TeleprompterController::Dependencies{other, clock});
    ASSERT_EQ(loaded.scripts().size(), 50);
    EXPECT_EQ(loaded.scripts().first().text, QStringLiteral("0"));
}

TEST_F(TeleprompterControllerTest, SettingsAreTruncatedClampedAndUnchangedOnesWriteNothing) {
    auto c = make();
    // 300 is clamped to the upper bound 260; 59.9 ends at the lower bound 60; 141.9 gives 141,
    // where rounding would give 142.
    const std::pair<double, qint64> speeds[] = {{300.0, 260}, {59.9, 60}, {141.9, 141}};
    for (const auto& [value, stored] : speeds) {
        c->setWordsPerMinute(value);
        EXPECT_EQ(c->preferences().wordsPerMinute, stored) << value;
    }
    c->setFontSize(30.7);
    EXPECT_EQ(c->preferences().fontSize, 30);
    // Both settings are put at their upper bounds first, so faster and larger have nothing to
    // change and must not write.
    c->setWordsPerMinute(260);
    c->setFontSize(56);
    const int writes = defaults.writeCount();
    c->faster();
    c->larger();
    EXPECT_EQ(defaults.writeCount(), writes);
    // One step is 10 words a minute, 260 to 250, and it is in the store without the clock moving.
    c->slower();
    EXPECT_EQ(c->preferences().wordsPerMinute, 250);
    EXPECT_EQ(stored()->preferences.wordsPerMinute, 250);
}

TEST_F(TeleprompterControllerTest, TenQuickEditsWriteOnceAfterTheDelayAndAFlushWritesAtOnce) {
    auto c = make();
    const QUuid id = *c->addScript(QStringLiteral("a"));
    const int writes = defaults.writeCount();
    for (int i = 0; i < 10; ++i) {
        c->updateScript(id, QStringLiteral("edit %1").arg(i));
        clock.advance(40ms);
    }
    EXPECT_EQ(defaults.writeCount(), writes);
    // The last edit came at 360 ms and the loop ended at 400 ms, so this reaches 639 ms after that
    // edit. A single write holding "edit 9" shows the edits were gathered into one save.
    clock.advance(599ms);
    EXPECT_EQ(defaults.writeCount(), writes + 1);
    EXPECT_EQ(stored()->scripts.first().text, QStringLiteral("edit 9"));
    c->updateScript(id, QStringLiteral("last"));
    c->flushSave();
    EXPECT_EQ(stored()->scripts.first().text, QStringLiteral("last"));
    // The flush must also cancel the delayed save; otherwise a third write would turn up here.
    clock.advance(2s);
    EXPECT_EQ(defaults.writeCount(), writes + 2);
}

TEST_F(TeleprompterControllerTest, AnUndecodableRecordIsKeptUnderRecoveryBeforeTheFirstSave) {
    // Well-formed JSON, so it is turned down for its contents and not its syntax; "x" is not a
    // UUID.
    const QByteArray damaged = R"({"preferences":{},"scripts":[{"id":"x","text":"my only copy","modified":1}]})";
    ASSERT_TRUE(defaults.setValue(TeleprompterController::storageKey, damaged));
    auto c = make();
    EXPECT_TRUE(c->scripts().isEmpty());
    EXPECT_EQ(defaults.data(TeleprompterController::storageKey), damaged) << "untouched until something is saved";
    c->addScript(QStringLiteral("new"));
    EXPECT_EQ(defaults.data(TeleprompterController::recoveryKey), damaged);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->scripts.size(), 1);

    // When the copy cannot be kept, nothing is written over the record.
    platform::FakeDefaults failing;
    ASSERT_TRUE(failing.setValue(TeleprompterController::storageKey, damaged));
    TeleprompterController other(TeleprompterController::Dependencies{failing, clock});
    // Writes fail only from here on, because placing the damaged record above needs a working
    // store.
    failing.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    other.addScript(QStringLiteral("x"));
    failing.failWrites(std::nullopt);
    EXPECT_EQ(failing.data(TeleprompterController::storageKey), damaged);
}

TEST_F(TeleprompterControllerTest, PlaybackCountsDownRunsAtTheSpeedAndPausesAtTheEnd) {
    auto c = make();
    // 240 words at 120 a minute: two minutes (the upper bound of 260 keeps 280 out of reach).
    c->setWordsPerMinute(120);
    const QUuid id = *c->addScript(wordsText(240));
    c->start(id);
    EXPECT_TRUE(strip.shown);
    EXPECT_EQ(strip.sharing, false);
    EXPECT_EQ(c->phase(), (Phase{Kind::countdown, 3}));
    clock.advance(1s);
    EXPECT_EQ(c->phase(), (Phase{Kind::countdown, 2}));
    clock.advance(1s);
    EXPECT_EQ(c->phase(), (Phase{Kind::countdown, 1}));
    clock.advance(1s);
    EXPECT_EQ(c->phase().kind, Kind::running);
    // Progress runs from 0 to 1 and the rate is per second: 240 words at 120 a minute take 120 s,
    // so 60 s later the position is 0.5.
    EXPECT_DOUBLE_EQ(c->motion().rate, 1.0 / 120.0);
    clock.advance(60s);
    EXPECT_NEAR(position(*c), 0.5, 1e-9);
    // Twice the speed halfway: the second half takes 30 s.
    c->setWordsPerMinute(240);
    // A speed change starts a new motion from the current position, so the strip does not jump. At
    // 240 a minute the whole text takes 60 s, leaving 30 s for this half.
    EXPECT_NEAR(c->motion().progress, 0.5, 1e-9);
    clock.advance(29s);
    EXPECT_EQ(c->phase().kind, Kind::running);
    clock.advance(1s);
    EXPECT_EQ(c->phase().kind, Kind::paused);
    EXPECT_DOUBLE_EQ(c->motion().progress, 1);
    // Paused at the end, going on starts from the top with a countdown.
    c->togglePlayback();
    EXPECT_EQ(c->phase(), (Phase{Kind::countdown, 3}));
    EXPECT_EQ(c->motion().progress, 0);
}

TEST_F(TeleprompterControllerTest, PauseResumeSeekAndStopBehaveAsTheTableSays) {
    auto c = make();
    const QUuid id = *c->addScript(wordsText(280));
    c->setFlag(TeleprompterController::Flag::countsDown, false);
    c->start(id);
    EXPECT_EQ(c->phase().kind, Kind::running);
    // 280 words at the default speed take 120 s, so 48 s is 48 / 120 = 0.4.
    clock.advance(48s); // 0.4
    c->togglePlayback();
    EXPECT_EQ(c->phase().kind, Kind::paused);
    EXPECT_NEAR(c->motion().progress, 0.4, 1e-9);
    c->setFlag(TeleprompterController::Flag::countsDown, true);
    c->togglePlayback();
    EXPECT_EQ(c->phase().kind, Kind::running) << "a resume away from the top runs at once";

    c->seek(-5);
    EXPECT_EQ(c->motion().progress, 0);
    EXPECT_EQ(c->followIndex(), 0);
    c->seek(0.5);
    EXPECT_NEAR(c->motion().progress, 0.5, 1e-9);
    // Halfway through 280 words is about word 140; the bound is loose because the words differ in
    // length.
    EXPECT_GT(c->followIndex(), 130);
    c->seek(5);
    EXPECT_EQ(c->motion().progress, 1);
    clock.advance(10s);
    EXPECT_EQ(c->phase().kind, Kind::running) << "at the end no end timer is armed";

    c->backToTop();
    EXPECT_EQ(c->phase().kind, Kind::running);
    EXPECT_GT(c->motion().rate, 0);
    c->stop();
    EXPECT_EQ(c->phase().kind, Kind::idle);
    EXPECT_FALSE(strip.shown);
    EXPECT_EQ(c->showing(), std::nullopt);

    // A countdown cut short pauses at the top; going on counts down again.
    c->start(id);
    c->togglePlayback();
    EXPECT_EQ(c->phase().kind, Kind::paused);
    c->togglePlayback();
    EXPECT_EQ(c->phase(), (Phase{Kind::countdown, 3}));

    // Nothing to read: a message, and nothing else changes.
    const QUuid blank = *c->addScript(QStringLiteral("  \n "));
    // The countdown for the other script is still going, and a refused start must leave it at 3.
    c->start(blank);
    EXPECT_EQ(c->message(), QStringLiteral("Write or import something to read first."));
    EXPECT_EQ(c->phase(), (Phase{Kind::countdown, 3}));

    // Deleting the script on the strip stops playback first.
    c->deleteScript(id);
    EXPECT_EQ(c->phase().kind, Kind::idle);
    EXPECT_FALSE(strip.shown);
    // The strip is hidden by now, yet the setting still reaches it.
    c->setFlag(TeleprompterController::Flag::visibleWhenSharing, true);
    EXPECT_EQ(strip.sharing, true);
}

TEST_F(TeleprompterControllerTest, FollowingTheVoiceMovesToTheWordAfterWhatWasHeard) {
    auto c = make();
    const QUuid id = *c->addScript(QStringLiteral("the quick brown fox jumps over the lazy dog"));
    c->setFlag(TeleprompterController::Flag::countsDown, false);
    c->setFlag(TeleprompterController::Flag::followsVoice, true);
    c->start(id);
    // The rate is 0 while following, so that only heard words move the strip.
    EXPECT_EQ(c->motion().rate, 0);
    ASSERT_EQ(listeners.started, 1);
    EXPECT_FALSE(c->hearing());
    listeners.pending(std::nullopt);
    EXPECT_TRUE(c->hearing());
    ASSERT_TRUE(listeners.current);
    listeners.current->onWords({QStringLiteral("quick"), QStringLiteral("brown"), QStringLiteral("fox")});
    // Counting from 0, "fox" is word 3, so the next word to read is 4.
    EXPECT_EQ(c->followIndex(), 4);
    EXPECT_DOUBLE_EQ(c->motion().progress, c->wordIndex().places.at(4));
    listeners.current->onWords({QStringLiteral("lazy"), QStringLiteral("dog")});
    // "dog" is word 8, the last, so the index becomes 9, one past the end, and progress is 1.
    // Unlike a timed run, this does not pause.
    EXPECT_EQ(c->followIndex(), 9);
    EXPECT_EQ(c->motion().progress, 1);
    EXPECT_EQ(c->phase().kind, Kind::running);

    // Turning it off goes on by speed from where the strip stands.
    c->setFlag(TeleprompterController::Flag::followsVoice, false);
    EXPECT_GT(c->motion().rate, 0);
    EXPECT_FALSE(c->hearing());
    EXPECT_EQ(listeners.stopped, 1);
}

TEST_F(TeleprompterControllerTest, AListenerThatCannotStartTurnsFollowingOffAndALateAnswerChangesNothing) {
    auto c = make();
    const QUuid id = *c->addScript(wordsText(100));
    c->setFlag(TeleprompterController::Flag::countsDown, false);
    c->start(id);
    c->setFlag(TeleprompterController::Flag::followsVoice, true);
    EXPECT_EQ(c->motion().rate, 0);
    listeners.pending(QStringLiteral("No microphone is available."));
    EXPECT_EQ(c->message(), QStringLiteral("No microphone is available."));
    EXPECT_FALSE(c->preferences().followsVoice);
    // The switch-off is saved at once, and playback goes on by speed instead of stopping.
    EXPECT_FALSE(stored()->preferences.followsVoice);
    EXPECT_GT(c->motion().rate, 0);
    EXPECT_EQ(c->phase().kind, Kind::running);

    // Paused while the listener starts: its success afterwards does not claim it hears.
    c->setFlag(TeleprompterController::Flag::followsVoice, true);
    // A copy, so the answer can be given after the pause whatever becomes of the logged one.
    auto answer = listeners.pending;
    c->togglePlayback();
    answer(std::nullopt);
    EXPECT_FALSE(c->hearing());

    // Without any recogniser the switch goes off with the language sentence.
    auto plain = make(false);
    const QUuid other = *plain->addScript(wordsText(10));
    plain->setFlag(TeleprompterController::Flag::countsDown, false);
    plain->setFlag(TeleprompterController::Flag::followsVoice, true);
    plain->start(other);
    EXPECT_EQ(plain->message(), QStringLiteral("Speech recognition isn't available for this language right now."));
    EXPECT_FALSE(plain->preferences().followsVoice);
}

} // namespace
} // namespace talvorn
