/*
 * Drives the X11 recording engine with scripted pictures and scripted, faked or real sound, and
 * checks the plan it makes, the MP4 it leaves and what it reports when capture ends early. The
 * fixture builds the engine on first use and turns its start and stop callbacks into calls that
 * wait for the answer. What the engine asks of the frame source is noted in the fixture, so tests
 * compare recorded areas and left-out windows without looking at pixels. One test goes through the
 * page, the controller and the file store to a saved file.
 */
#include "TALVORN/capture/recording/RecordingRegionView.h"
#include "TALVORN/capture/recording/RecordingSoundInputsAudio.h"
#include "TALVORN/capture/recording/ScreenRecordingCaptureX11.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingView.h"
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/CaptureExclusion.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "tests/capture/screenshots/ScreenshotTestEngine.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cmath>
#include <numbers>

namespace talvorn {
namespace {

using Outcome = std::expected<void, ScreenRecordingFailure>;

// Pictures of a plain colour; the grab after `failAfter` reports the display server gone.
class ScriptedFrames final : public RecordingFrameSource {
public:
    ScriptedFrames(QSize size, int failAfter)
        : m_size(size)
        , m_failAfter(failAfter)
    {
    }
    QSize size() const override { return m_size; }
    std::expected<Frame, QString> grab() override
    {
        // The count is compared before it goes up, so exactly `m_failAfter` grabs succeed: 0 loses
        // the very first picture, 20 delivers twenty and fails from the twenty-first on. The count
        // keeps rising, so a lost connection stays lost.
        if (m_grabs++ >= m_failAfter)
            return std::unexpected(QStringLiteral("The connection to the display server was lost."));
        QImage image(m_size, QImage::Format_RGB32);
        // The count was already raised above, so the first picture has hue 7 and the fifty-second
        // 364 % 360 = 4. The step makes neighbouring pictures differ in colour.
        image.fill(QColor::fromHsv((m_grabs * 7) % 360, 200, 200));
        return Frame{image, true};
    }

private:
    QSize m_size;
    int m_failAfter;
    int m_grabs = 0;
};

// Sound inputs that exist when told so, each a source that never delivers anything.
class ScriptedSoundInputs final : public RecordingSoundInputs {
public:
    bool available(Input input) const override { return present.contains(input); }
    std::expected<std::unique_ptr<RecordingSoundSource>, QString> open(Input input) override
    {
        struct Quiet final : RecordingSoundSource {
            // No samples on any pull: sound a test finds in the file did not come from this
            // source.
            qint64 take(float*, qint64) override { return 0; }
        };
        opened.append(input);
        if (!available(input))
            return std::unexpected(QStringLiteral("gone"));
        return std::make_unique<Quiet>();
    }
    QList<Input> present;
    QList<Input> opened;
};

// Holds the fake screen, the engine made from it and a record of what the engine asked for.
// Members are built in the order written, so `m_screen` and `m_pictures` stand before
// `m_screenshots`, which is made from them, and `m_engine` after all three so that it is destroyed
// before them. `soundInputs` counts only if set before the first `engine()`; `failAfter` is read
// at each start and may change between recordings.
class ScreenRecordingCaptureTest : public ::testing::Test {
protected:
    // Builds the engine on the first call and hands out the same one afterwards, so state left by
    // one recording meets the next start within a test. The frame factory given here runs again
    // for later recordings, notes the request and returns scripted pictures in place of a real
    // grab.
    ScreenRecordingCaptureX11& engine()
    {
        if (!m_engine) {
            m_engine = std::make_unique<ScreenRecordingCaptureX11>(
                m_screenshots, m_screen, [this](const RecordingFrameRequest& request) -> std::expected<std::unique_ptr<RecordingFrameSource>, QString> {
                    areas.append(request.rootArea);
                    clicksDrawn.append(request.showsClicks);
                    // Shared with the engine: the test sees changes made while it records and can
                    // still read the list after the stop.
                    following = request.following;
                    return std::make_unique<ScriptedFrames>(request.rootArea.size(), failAfter);
                },
                ScreenRecordingCaptureTiming{}, soundInputs ? soundInputs : sound);
            m_engine->setOnUnexpectedStop([this](const QString& text) { unexpected.append(text); });
        }
        return *m_engine;
    }
    // The id is computed from the display's number and name rather than written out, because the
    // engine checks it against the screen; with the name Other it differs and the plan is refused.
    ScreenshotCaptureTarget display() const
    {
        return ScreenshotCaptureTarget::display(1, ScreenshotCapture::displayUUID({1, {}, 1.0, QStringLiteral("Fake")}), QStringLiteral("Fake"),
                                                1440, 900);
    }
    // Makes a callback answer into a return value. Three results must be told apart: an empty
    // optional means no answer within 15 seconds, an inner error means the engine refused or
    // failed, and an inner value means success. Tests therefore check `outcome && *outcome`.
    std::optional<Outcome> run(const std::function<void(ScreenRecordingCapturing::Done)>& call)
    {
        // Shared with the answer, which may come after this wait gave up: it must not write into a
        // frame that has gone.
        auto outcome = std::make_shared<std::optional<Outcome>>();
        call([outcome](Outcome o) { *outcome = std::move(o); });
        testing::waitUntil([outcome] { return outcome->has_value(); }, 15000);
        return *outcome;
    }
    std::optional<Outcome> startInto(const QString& file, const ScreenRecordingOptions& options = {})
    {
        return run([&](auto done) { engine().start(display(), options, file, std::move(done)); });
    }
    std::optional<Outcome> stop()
    {
        return run([&](auto done) { engine().stop(std::move(done)); });
    }
    // Empty for a success and also for a missing answer, so it explains a failure but cannot prove
    // that an answer came.
    static QString messageOfOutcome(const std::optional<Outcome>& outcome)
    {
        return outcome && !*outcome ? messageOf(outcome->error()) : QString();
    }

    platform::FakeScreenCapture m_screen;
    testing::ScreenshotTestEngine m_pictures;
    ScreenshotCapture m_screenshots{m_screen, nullptr, m_pictures, nullptr};
    std::shared_ptr<ScriptedSoundInputs> sound = std::make_shared<ScriptedSoundInputs>();
    // The sound server's inputs in place of the scripted ones, when set before the engine is made.
    std::shared_ptr<RecordingSoundInputs> soundInputs;
    std::unique_ptr<ScreenRecordingCaptureX11> m_engine;
    int failAfter = 1000000;
    QList<QRect> areas;
    QList<bool> clicksDrawn;
    std::shared_ptr<RecordingLeftOutWindows> following;
    QStringList unexpected;
    const QString folder = testing::temporaryFolder();
};

TEST_F(ScreenRecordingCaptureTest, PlansTheRecordedAreaAndRefusesWhatItCannotRecordFaithfully)
{
    using E = ScreenRecordingError;
    struct Case {
        const char* what;
        std::function<void(ScreenRecordingOptions&)> change;
        std::optional<E> refusal; // none: recorded
        QRect area = QRect(0, 0, 1440, 900);
    };
    // Returns a change for the table that sets a region with the size of the preview it was drawn
    // on. The defaults match the fake display, so a case that passes another size fails for that
    // reason alone.
    const auto region = [](qint64 x, qint64 y, qint64 w, qint64 h, qint64 iw = 1440, qint64 ih = 900) {
        return [=](ScreenRecordingOptions& o) {
            o.region = ScreenshotRegion{x, y, w, h};
            o.regionImageWidth = iw;
            o.regionImageHeight = ih;
        };
    };
    // The numbers behind the refusals: 1300 + 200 = 1500 lies past the width of 1440, and a
    // preview of 2880 × 1800 is refused although its region would fit. The microphone is refused
    // because `present` is still empty. Malformed options give `invalidOptions`, a mismatch with
    // the display gives `sourceChanged`.
    const Case cases[] = {
        {"the whole display", [](ScreenRecordingOptions&) {}, std::nullopt},
        {"a region", region(10, 20, 200, 100), std::nullopt, QRect(10, 20, 200, 100)},
        {"24 fps", [](ScreenRecordingOptions& o) { o.framesPerSecond = 24; }, E::invalidOptions()},
        {"an empty region", region(10, 20, 0, 100), E::invalidOptions()},
        {"a negative origin", region(-1, 20, 10, 10), E::invalidOptions()},
        {"a preview of another size", region(10, 20, 200, 100, 2880, 1800), E::sourceChanged()},
        {"a region past the edge", region(1300, 20, 200, 100), E::sourceChanged()},
        {"the microphone", [](ScreenRecordingOptions& o) { o.microphone = true; }, E::microphonePermission()},
    };
    for (const Case& c : cases) {
        ScreenRecordingOptions options;
        c.change(options);
        const auto plan = engine().plan(display(), options);
        if (c.refusal) {
            // Reading `error()` of a plan that succeeded is undefined, so this stops the test
            // first.
            ASSERT_FALSE(plan) << c.what;
            EXPECT_EQ(messageOf(plan.error()), c.refusal->message) << c.what;
        } else {
            ASSERT_TRUE(plan) << c.what << ": " << messageOf(plan.error()).toStdString();
            EXPECT_EQ(plan->rootArea, c.area) << c.what;
            EXPECT_FALSE(plan->hevc);
        }
    }
    const auto standard = engine().plan(display(), {});
    EXPECT_EQ(std::pair(standard->width, standard->height), std::pair(1440, 900));

    // Left out: the hidden windows, and with `includesOwnWindows` off our own unless kept (a hidden
    // kept one stays hidden); another process's window is never left out by that switch.
    const qint32 own = qint32(QCoreApplication::applicationPid());
    m_screen.addWindow({40, QRect(0, 0, 100, 100), QStringLiteral("Ours"), own}, QImage());
    m_screen.addWindow({41, QRect(0, 0, 100, 100), QStringLiteral("Ours, kept"), own}, QImage());
    m_screen.addWindow({43, QRect(0, 0, 100, 100), QStringLiteral("Ours, kept but hidden"), own}, QImage());
    m_screen.addWindow({50, QRect(0, 0, 100, 100), QStringLiteral("Theirs"), own + 1}, QImage());
    ScreenRecordingOptions hidden;
    hidden.hiddenWindowIDs = {42};
    // Window 42 was not added to the fake screen, so hidden ids are passed on as given rather than
    // looked up. Our own windows stay in the picture by default.
    EXPECT_EQ(engine().plan(display(), hidden)->leftOut, (QList<quint32>{42}));
    ScreenRecordingOptions ownOut = hidden;
    ownOut.includesOwnWindows = false;
    ownOut.keptWindowIDs = {41, 43};
    ownOut.hiddenWindowIDs = {42, 43};
    // The hidden ids come first in their given order, then our own windows not yet listed. 41 is
    // kept, 43 is kept but hidden and appears once, 40 is added by the switch, and 50 belongs to
    // another process id.
    EXPECT_EQ(engine().plan(display(), ownOut)->leftOut, (QList<quint32>{42, 43, 40}));
    EXPECT_TRUE(engine().plan(display(), {})->leftOut.isEmpty());

    // A window is recorded alone at its frame while it is the same process's; a relaunched one is not.
    const auto facts = ScreenshotCapture::processFacts(own);
    ASSERT_TRUE(facts);
    const auto ours = ScreenshotCaptureTarget::window(40, own, facts->executable, facts->launchDate, QStringLiteral("Ours"),
                                                      QStringLiteral("Ours"));
    const auto windowPlan = engine().plan(ours, {});
    ASSERT_TRUE(windowPlan) << messageOf(windowPlan.error()).toStdString();
    EXPECT_EQ(windowPlan->window, 40u);
    EXPECT_EQ(windowPlan->rootArea, QRect(0, 0, 100, 100));
    // Same window and process id with a launch date one later, as when the id was given to a new
    // process.
    const auto relaunched = ScreenshotCaptureTarget::window(40, own, facts->executable, facts->launchDate + 1,
                                                            QStringLiteral("Ours"), QStringLiteral("Ours"));
    EXPECT_EQ(messageOf(engine().plan(relaunched, {}).error()), ScreenRecordingError::sourceChanged().message);

    // Sound from an input that is not there is refused rather than recorded silent.
    ScreenRecordingOptions withSound;
    withSound.systemAudio = true;
    // `present` is empty, so the system's sound is missing. Unlike the missing microphone, this is
    // reported as a capture failure and not as a permission.
    EXPECT_EQ(messageOf(engine().plan(display(), withSound).error()),
              ScreenRecordingError::capture(NoRecordingSoundInputs::unavailable()).message);

    // A display that is no longer the chosen one.
    const auto other = ScreenshotCaptureTarget::display(1, ScreenshotCapture::displayUUID({1, {}, 1.0, QStringLiteral("Other")}),
                                                        QStringLiteral("Other"), 1440, 900);
    EXPECT_EQ(messageOf(engine().plan(other, {}).error()), E::sourceChanged().message);
    const auto window = ScreenshotCaptureTarget::window(7, 1, QStringLiteral("app"), 1.0, QStringLiteral("App"), QStringLiteral("Doc"));
    ScreenRecordingOptions withRegion;
    region(0, 0, 10, 10)(withRegion);
    // Window 7 was not added to the screen in this test, yet the complaint is about the options: a
    // region goes with a display, and that is judged before the window is.
    EXPECT_EQ(messageOf(engine().plan(window, withRegion).error()), E::invalidOptions().message);
}

TEST_F(ScreenRecordingCaptureTest, EachSoundInputAskedForBecomesATrackOfTheFile)
{
    using Input = RecordingSoundInputs::Input;
    sound->present = {Input::systemAudio, Input::microphone};
    EXPECT_TRUE(engine().microphoneAllowed());
    ScreenRecordingOptions options;
    options.systemAudio = true;
    options.microphone = true;
    const QString file = folder + QStringLiteral("/sound.mp4");
    const auto started = startInto(file, options);
    ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
    // Each input is opened once, the system's sound before the microphone. Planning may ask
    // whether an input is there but must not open it.
    EXPECT_EQ(sound->opened, (QList<Input>{Input::systemAudio, Input::microphone}));
    testing::waitUntil([&] { return engine().metrics().seconds >= 1.2; }, 5000);
    const auto stopped = stop();
    ASSERT_TRUE(stopped && *stopped) << messageOfOutcome(stopped).toStdString();
    const auto verified = verifyMedia(file, true);
    EXPECT_TRUE(verified) << (verified ? "" : messageOf(verified.error()).toStdString());
}

// A sine of `seconds` at 440 Hz and a third of full scale, `channels` interleaved.
std::vector<qint16> tone(int rate, int channels, double seconds)
{
    std::vector<qint16> samples;
    // One turn per moment in time, writing the same value to each channel: 48000 × 0.1 gives 4800
    // turns and 9600 samples in stereo. At 440 Hz a tenth of a second holds 44 whole waves, so
    // pieces played one after another join without a jump.
    for (int i = 0; i < int(rate * seconds); ++i)
        samples.insert(samples.end(), size_t(channels), qint16(10000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
    return samples;
}

TEST_F(ScreenRecordingCaptureTest, TheSoundServersSoundBecomesTheTrackAndALostServerStopsTheRecording)
{
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    soundInputs = std::make_shared<AudioRecordingSoundInputs>(audio);
    ScreenRecordingOptions options;
    options.systemAudio = true;
    const QString file = folder + QStringLiteral("/server.mp4");
    const auto started = startInto(file, options);
    ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
    // The recording of the output may open after the start has answered; sound played before that
    // would not reach the track.
    ASSERT_TRUE(testing::waitUntil([&] { return audio->openRecordings() == 1; }, 5000)) << "the output's recording never opened";
    EXPECT_EQ(audio->calls(), QStringList{QStringLiteral("recordOutput 48000 2")});
    // A tenth of a second of tone every tenth of a second, as the server would deliver it.
    const std::vector<qint16> piece = tone(48000, 2, 0.1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Runs on the engine's own clock, with a limit of five seconds so that a recording that stands
    // still ends the loop instead of hanging the test.
    while (engine().metrics().seconds < 1.5 && std::chrono::steady_clock::now() < deadline) {
        audio->play(piece);
        // A condition that never holds makes this a pause of 100 ms, matching the length of one
        // piece.
        testing::waitUntil([] { return false; }, 100);
    }
    const auto stopped = stop();
    ASSERT_TRUE(stopped && *stopped) << messageOfOutcome(stopped).toStdString();
    // Checked without a wait: the stop has to release the output before it answers.
    EXPECT_EQ(audio->openRecordings(), 0);
    const auto reading = testing::readSoundTrack(file);
    ASSERT_TRUE(reading) << reading.error().toStdString();
    EXPECT_EQ(reading->codec, QStringLiteral("aac"));
    // A sine with a peak of 10000 in 32768 has a root mean square of about 0.22, so the limit
    // leaves room for gaps and a quieter mix while silence stays far below it.
    EXPECT_GT(reading->loudness, 0.05) << "the tone did not reach the track";

    // A server that went away stops the next recording with its sentence, not with a silent track.
    audio->setServerError(QStringLiteral("The sound server went away."));
    const auto second = startInto(folder + QStringLiteral("/lost.mp4"), options);
    ASSERT_TRUE(second);
    // The loss may be noticed during the start or just after it. A refused start carries the
    // sentence itself; a start that succeeded is followed by the unexpected stop, and either is
    // accepted.
    if (*second)
        testing::waitUntil([&] { return !unexpected.isEmpty(); }, 5000);
    const QString said = !*second ? messageOfOutcome(second) : unexpected.value(0);
    EXPECT_TRUE(said.contains(QStringLiteral("The sound server went away."))) << said.toStdString();
    // The owner's stop after the end is answered, and nothing records on.
    if (engine().hasActiveCapture()) {
        EXPECT_TRUE(stop().has_value()) << "the stop after the lost server did not answer";
    }
    EXPECT_FALSE(engine().hasActiveCapture());
    EXPECT_EQ(audio->openRecordings(), 0);
}

// A suite name of its own, so the tests that need a sound server can be picked or left out by
// filter.
class ScreenRecordingSoundPulseTest : public ScreenRecordingCaptureTest {};

TEST_F(ScreenRecordingSoundPulseTest, ATonePlayedIntoTheOutputIsAnAacTrackAsLongAsThePictures)
{
    TALVORN_REQUIRE_SOUND_SERVER();
    soundInputs = std::make_shared<AudioRecordingSoundInputs>(std::make_shared<platform::AudioSystemPulse>());
    const QString raw = folder + QStringLiteral("/tone.raw");
    {
        const std::vector<qint16> samples = tone(16000, 1, 2.0);
        // The block ends before the player starts, which closes the file and writes out what was
        // buffered.
        QFile out(raw);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(qint16)));
    }
    ScreenRecordingOptions options;
    options.systemAudio = true;
    const QString file = folder + QStringLiteral("/system-audio.mp4");
    const auto started = startInto(file, options);
    ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
    // Playing before the recording is attached would cut off the start of the tone.
    ASSERT_TRUE(testing::waitUntil([] { return testing::someoneRecords(); }, 5000)) << "nobody records the output's monitor";
    QProcess player;
    player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=@DEFAULT_SINK@"),
                                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                           QStringLiteral("--channels=1"), raw});
    ASSERT_TRUE(testing::waitUntil([&] { return player.state() == QProcess::NotRunning; }, 10000)) << "pacat did not finish";
    ASSERT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    const auto stopped = stop();
    ASSERT_TRUE(stopped && *stopped) << messageOfOutcome(stopped).toStdString();
    const auto verified = verifyMedia(file, true);
    EXPECT_TRUE(verified) << (verified ? "" : messageOf(verified.error()).toStdString());
    const auto reading = testing::readSoundTrack(file);
    ASSERT_TRUE(reading) << reading.error().toStdString();
    EXPECT_EQ(reading->codec, QStringLiteral("aac"));
    // The recorder was attached before the player started and stopped after it ended, so the track
    // must at least cover the two seconds of tone.
    EXPECT_GE(reading->seconds, 2.0);
    // Against the pictures as the file holds them: both tracks run until the stop, however long a busy
    // machine takes to get there.
    const auto pictures = testing::pictureTrackSeconds(file);
    ASSERT_TRUE(pictures) << pictures.error().toStdString();
    EXPECT_NEAR(reading->seconds, *pictures, 0.4) << "the sound does not run with the pictures";
    EXPECT_GT(reading->loudness, 0.05) << "the tone played into the output did not reach the track";
    EXPECT_FALSE(testing::someoneRecords());
}

TEST_F(ScreenRecordingCaptureTest, ARecordingStartsStopsAndLeavesACompleteFile)
{
    const QString file = folder + QStringLiteral("/output.mp4");
    const auto started = startInto(file);
    ASSERT_TRUE(started) << "the start did not answer";
    ASSERT_TRUE(*started) << messageOfOutcome(started).toStdString();
    EXPECT_TRUE(engine().hasActiveCapture());
    // Refused while the first one runs, before a file is created for it.
    const auto busy = startInto(folder + QStringLiteral("/second.mp4"));
    EXPECT_EQ(messageOfOutcome(busy), ScreenRecordingError::busy().message);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/second.mp4")));
    testing::waitUntil([&] { return engine().metrics().seconds >= 0.5; }, 5000);
    const auto stopped = stop();
    ASSERT_TRUE(stopped && *stopped) << messageOfOutcome(stopped).toStdString();
    EXPECT_FALSE(engine().hasActiveCapture());
    EXPECT_EQ(engine().metrics(), ScreenRecordingMetrics{});
    EXPECT_TRUE(unexpected.isEmpty());
    EXPECT_TRUE(verifyMedia(file, false));
    EXPECT_TRUE(engine().frameSink().summary().startsWith(QStringLiteral("complete ")));
}

// From the page to the file: a region dragged over the display's preview is the area recorded, and two
// seconds of it are saved into the chosen folder with the drafts folder left empty.
TEST_F(ScreenRecordingCaptureTest, TwoSecondsOfARegionDraggedOnThePageAreSaved)
{
    FileOpsLinux ops;
    const QString videos = folder + QStringLiteral("/Videos");
    ASSERT_TRUE(QDir().mkpath(videos));
    auto store = std::make_shared<ScreenRecordingFileStore>(ops, folder + QStringLiteral("/Drafts"));
    // The fixture owns the engine, so the shared pointer gets a deleter that does nothing;
    // otherwise the engine would be deleted a second time.
    ScreenRecordingController controller({std::shared_ptr<ScreenRecordingCapturing>(&engine(), [](ScreenRecordingCapturing*) {}),
                                          store, std::make_shared<FileOpsLinux>(), true, {}, {}});
    controller.setEnabled(true);
    ScreenRecordingView::Dependencies dependencies{controller};
    dependencies.chooseFolder = [&](std::function<void(QString)> chosen) { chosen(videos); };
    ScreenRecordingView page(dependencies);
    page.resize(820, 1180);
    page.show();
    const auto settled = [&] { return testing::waitUntil([&] { return !controller.task(); }, 15000); };
    const auto button = [&](const QString& title) -> QPushButton* {
        for (QPushButton* b : page.findChildren<QPushButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    };
    ASSERT_TRUE(settled());
    button(QStringLiteral("Refresh Sources"))->click();
    ASSERT_TRUE(settled());
    // `activated` is what the box emits for a user's choice; setting the index from code would not
    // emit it.
    page.findChild<QComboBox*>()->activated(1);
    ASSERT_TRUE(controller.selectedTarget());
    button(QStringLiteral("Select Region…"))->click();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(controller.preview()) << controller.message().value_or(QString()).toStdString();
    RecordingRegionView* picker = page.regionPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    // Pixel 300, 200 to 940, 680 of the preview, through the pointer.
    const QPointF origin = picker->pictureArea().topLeft();
    const double scale = picker->scale();
    // Maps a preview pixel to the widget: shift by the picture's corner, scale, then round. One
    // widget pixel covers 1 / scale preview pixels, so at a scale of 0.5 the position may be off
    // by 2, and the checks below allow 2 + 1 = 3.
    const auto at = [&](double x, double y) { return (origin + QPointF(x, y) * scale + QPointF(0.5, 0.5)).toPoint(); };
    QTest::mousePress(picker, Qt::LeftButton, {}, at(300, 200));
    QTest::mouseMove(picker, at(600, 400));
    QTest::mouseMove(picker, at(940, 680));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, at(940, 680));
    const ScreenshotRegion region = controller.options().region.value_or(ScreenshotRegion{});
    EXPECT_NEAR(double(region.x), 300, 1.0 / scale + 1);
    EXPECT_NEAR(double(region.width), 640, 1.0 / scale + 1);
    button(QStringLiteral("Choose Folder…"))->click();
    ASSERT_TRUE(settled());
    controller.setName(QStringLiteral("Area"));
    ASSERT_TRUE(button(QStringLiteral("Start Recording"))->isEnabled()) << controller.message().value_or(QString()).toStdString();

    QElapsedTimer sinceStart;
    sinceStart.start();
    button(QStringLiteral("Start Recording"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() == ScreenRecordingController::Phase::recording; }, 15000));
    ASSERT_TRUE(testing::waitUntil([&] { return engine().metrics().seconds >= 2.0; }, 15000));
    button(QStringLiteral("Stop and Save"))->click();
    ASSERT_TRUE(settled());
    // The recording is at least the two seconds waited for and no longer than the time from the start
    // press to the end of the stop: a busy machine may take a while to stop, but never adds time.
    const double mostSeconds = double(sinceStart.elapsed()) / 1000.0;
    EXPECT_EQ(controller.message(), QStringLiteral("Recording saved."));
    ASSERT_FALSE(areas.isEmpty());
    // Exact, unlike the pointer positions: whatever region the controller holds must reach the
    // frame source unchanged.
    EXPECT_EQ(areas.last(), QRect(int(region.x), int(region.y), int(region.width), int(region.height)))
        << "the dragged region is the area recorded";
    const QString saved = videos + QStringLiteral("/Area.mp4");
    EXPECT_TRUE(verifyMedia(saved, false));
    AVFormatContext* file = nullptr;
    ASSERT_GE(avformat_open_input(&file, QFile::encodeName(saved).constData(), nullptr, nullptr), 0);
    avformat_find_stream_info(file, nullptr);
    // FFmpeg gives the duration in units of 1 / AV_TIME_BASE seconds, so 2000000 is two seconds.
    EXPECT_GE(double(file->duration) / AV_TIME_BASE, 1.5);
    EXPECT_LE(double(file->duration) / AV_TIME_BASE, mostSeconds + 0.5);
    ASSERT_EQ(file->nb_streams, 1u);
    // The low bit is dropped since the encoder's halved colour planes need even sides: 641 becomes
    // 640 and 640 stays.
    EXPECT_EQ(file->streams[0]->codecpar->width, region.width & ~1);
    EXPECT_EQ(file->streams[0]->codecpar->height, region.height & ~1);
    avformat_close_input(&file);
    // Hidden entries count too, so a leftover dot file fails the test.
    EXPECT_TRUE(QDir(store->base()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Windows 20 and 21 are ours and 21 is kept; 30 belongs to another process. The list the frame
// source holds has to change during the recording without a new start.
TEST_F(ScreenRecordingCaptureTest, TheLeftOutWindowsFollowWhatTheOwnerSaysWhileItRecords)
{
    ScreenRecordingOptions options;
    options.hiddenWindowIDs = {11};
    options.includesOwnWindows = false;
    options.keptWindowIDs = {21};
    const qint64 own = QCoreApplication::applicationPid();
    const auto window = [](quint32 id, qint64 pid) { return platform::ScreenCapture::Window{id, QRect(0, 0, 50, 50), {}, pid}; };
    for (const auto& w : {window(20, own), window(21, own), window(30, 1)})
        m_screen.addWindow(w, QImage());
    const auto started = startInto(folder + QStringLiteral("/following.mp4"), options);
    ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
    ASSERT_TRUE(following);
    EXPECT_EQ(following->get(), (QList<quint32>{11, 20}));
    // A panel made since, and another window of ours opened since, both leave the picture.
    m_screen.addWindow(window(22, own), QImage());
    engine().setHiddenWindows({11, 12});
    // 12 comes from the new hidden list, 22 from looking up our own windows again; 21 stays kept
    // and 30 stays in the picture.
    EXPECT_EQ(following->get(), (QList<quint32>{11, 12, 20, 22}));
    ASSERT_TRUE(stop());
    engine().setHiddenWindows({99});
    EXPECT_EQ(following->get(), (QList<quint32>{11, 12, 20, 22})) << "nothing follows once it stopped";
}

// A window of another tool marked to be left out of captures (the teleprompter's strip) is left out
// even of a recording that keeps our own windows, from the frame after it shows until it is unmarked.
TEST_F(ScreenRecordingCaptureTest, AWindowMarkedToBeLeftOutIsLeftOutWhileItShowsWhateverTheOptions)
{
    QWidget strip;
    strip.resize(200, 60);
    CaptureExclusion::setExcluded(strip, true);
    ScreenRecordingOptions options;
    options.hiddenWindowIDs = {11};
    const auto started = startInto(folder + QStringLiteral("/marked.mp4"), options);
    ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
    ASSERT_TRUE(following);
    EXPECT_EQ(following->get(), (QList<quint32>{11})) << "hidden: nothing to leave out";
    strip.show();
    const quint32 number = quint32(strip.winId());
    // No call to the engine lies between showing the strip and this read, so the list has to take
    // up the mark by itself.
    EXPECT_EQ(following->get(), (QList<quint32>{11, number}));
    engine().setHiddenWindows({12});
    EXPECT_EQ(following->get(), (QList<quint32>{12, number})) << "the owner's list changes; the mark stays";
    CaptureExclusion::setExcluded(strip, false);
    EXPECT_EQ(following->get(), (QList<quint32>{12}));
    ASSERT_TRUE(stop());
}

TEST_F(ScreenRecordingCaptureTest, ClicksAreDrawnOnlyTogetherWithThePointer)
{
    for (const bool cursor : {true, false}) {
        ScreenRecordingOptions options;
        options.showsCursor = cursor;
        options.showsClicks = true;
        const auto started = startInto(folder + QStringLiteral("/clicks-%1.mp4").arg(cursor), options);
        ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
        ASSERT_TRUE(stop());
    }
    EXPECT_EQ(clicksDrawn, (QList<bool>{true, false}));
}

// With no picture at all the start must answer with the reason rather than success. The same
// engine then records normally, since the factory reads `failAfter` anew.
TEST_F(ScreenRecordingCaptureTest, AStartThatNeverCapturedIsSettledByTheStopAndRecordingWorksAgain)
{
    failAfter = 0;
    const auto started = startInto(folder + QStringLiteral("/never.mp4"));
    ASSERT_TRUE(started);
    ASSERT_FALSE(*started);
    EXPECT_EQ(messageOfOutcome(started),
              ScreenRecordingError::recordingFailed(QStringLiteral("The connection to the display server was lost.")).message);
    // The stop learns how the file ended, settles the stream, and nothing is left active.
    const auto stopped = stop();
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(engine().hasActiveCapture());

    failAfter = 1000000;
    const auto again = startInto(folder + QStringLiteral("/again.mp4"));
    ASSERT_TRUE(again && *again) << messageOfOutcome(again).toStdString();
    ASSERT_TRUE(stop() && !engine().hasActiveCapture());
}

// Twenty pictures arrive, then the connection is lost. Capture ends by itself, but the owner still
// calls stop, which must succeed and leave a valid MP4.
TEST_F(ScreenRecordingCaptureTest, CaptureLostWhileRecordingIsToldOnceAndTheFileIsStillSaved)
{
    failAfter = 20;
    const QString file = folder + QStringLiteral("/lost.mp4");
    const auto started = startInto(file);
    ASSERT_TRUE(started && *started) << messageOfOutcome(started).toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return !unexpected.isEmpty(); }, 5000)) << "the lost capture was not told";
    const auto stopped = stop();
    ASSERT_TRUE(stopped && *stopped) << messageOfOutcome(stopped).toStdString();
    // Comparing the whole list also catches a reason told twice, for instance again at the stop.
    EXPECT_EQ(unexpected, QStringList{QStringLiteral("The connection to the display server was lost.")});
    EXPECT_FALSE(engine().hasActiveCapture());
    EXPECT_TRUE(verifyMedia(file, false));
}

// This engine answers inside the call, so nothing here waits. A start is refused as unsupported,
// while a stop succeeds because there is nothing to end.
TEST(UnavailableScreenRecordingCaptureTest, DeclinesEverything)
{
    UnavailableScreenRecordingCapture engine;
    EXPECT_FALSE(engine.isSupported() || engine.hasAccess() || engine.microphoneAllowed() || engine.hasActiveCapture());
    std::optional<std::expected<void, ScreenRecordingFailure>> started;
    engine.start(ScreenshotCaptureTarget::display(1, QString(), QString(), 1, 1), {}, QString(),
                 [&](auto outcome) { started = outcome; });
    ASSERT_TRUE(started && !*started);
    EXPECT_EQ(messageOf(started->error()), ScreenRecordingError::unsupported().message);
    bool stopped = false;
    engine.stop([&](auto outcome) { stopped = bool(outcome); });
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace talvorn
