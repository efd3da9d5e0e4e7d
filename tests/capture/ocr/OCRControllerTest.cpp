#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/capture/ocr/OCRTestPictures.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace talvorn {
namespace {

using testing::waitUntil;

// An engine whose recognition waits until the test lets it answer with `text`.
class HeldEngine final : public OCRProcessing {
public:
    std::expected<OCRImage, OCRError> loadImage(const QString& path, const QString& name, std::stop_token stop) override {
        std::unique_lock held(m_lock);
        // Returns when loads are no longer held or when a stop is requested, so a cancelled job
        // can't hang here. The check below tells the two apart.
        m_changed.wait(held, stop, [&] { return !m_holdLoads; });
        if (stop.stop_requested())
            return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
        return OCRImage::fromFile(path, name);
    }
    std::expected<QList<OCRLanguage>, OCRError> languages(OCRQuality, std::stop_token) override {
        return QList<OCRLanguage>{{QStringLiteral("en-US"), QStringLiteral("English")}};
    }
    std::expected<OCRResult, OCRError> recognize(const OCRImage& image, const OCROptions& options, Progress progress,
                                                 std::stop_token stop) override {
        // Sent before the wait, so the test can see the progress while the job is still running.
        // The one valid value comes last, after the three that must not be shown.
        for (const double value : {1.5, -0.1, std::nan(""), 0.5})
            progress(value);
        std::unique_lock held(m_lock);
        // Counted and announced before waiting, so recognising() turns true while the answer is
        // still open.
        ++m_recognising;
        m_changed.notify_all();
        // The answer is not used up. One given before the job starts is taken at once, and later
        // jobs get the same one until answer() replaces it.
        m_changed.wait(held, stop, [&] { return m_answer.has_value(); });
        if (stop.stop_requested())
            return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
        OCRResult result;
        // Ties the result to the picture it was read from.
        result.imageID = image.id;
        result.text = *m_answer;
        result.truncated = m_truncated;
        result.options = options;
        result.lineCount = 1;
        return result;
    }
    void answer(const QString& text, bool truncated = false) {
        std::lock_guard held(m_lock);
        m_answer = text;
        m_truncated = truncated;
        m_changed.notify_all();
    }
    void holdLoads(bool hold) {
        std::lock_guard held(m_lock);
        m_holdLoads = hold;
        m_changed.notify_all();
    }
    bool recognising() {
        std::lock_guard held(m_lock);
        return m_recognising > 0;
    }

private:
    std::mutex m_lock;
    // The plain std::condition_variable has no wait that takes a stop token.
    std::condition_variable_any m_changed;
    std::optional<QString> m_answer;
    bool m_truncated = false;
    bool m_holdLoads = false;
    // Never counted down, so recognising() means that a recognition has begun at some time, not
    // that one is running now.
    int m_recognising = 0;
};

// An area capture that answers when the test says.
class HeldCapture final : public OCRScreenCapturing {
public:
    // The stored callback is the whole state: a capture is pending as long as done holds one.
    bool isCapturing() const override { return static_cast<bool>(done); }
    void captureArea(Done d) override { done = std::move(d); }
    void cancel() override {
        if (done)
            std::exchange(done, {})(std::unexpected(OCRError::of(OCRError::Kind::cancelled)));
    }
    // There is nothing to wind down here, so waiting is over at once.
    void waitForCompletion(std::function<void()> d) override { d(); }
    Done done;
};

// Holds what the controller is built from. It gets plain pointers to the defaults and the capture,
// which is sound because a test's controller is a local of the test body and is destroyed before
// the fixture's members. The picture is a real PNG with printed text, but the words that come out
// are the ones given to the engine.
class OCRControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        picture = folder.filePath(QStringLiteral("page.png"));
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ocrtest::png(ocrtest::printed({QStringLiteral("Hello")})));
    }
    // Controllers made in one test share the same defaults, so a second one reads the options the
    // first one stored.
    std::unique_ptr<OCRController> make(bool enabled = true) {
        OCRController::Dependencies dependencies;
        dependencies.defaults = &defaults;
        dependencies.engine = engine;
        dependencies.capture = &capture;
        dependencies.screenAccess = [this] { return screenAccess; };
        auto controller = std::make_unique<OCRController>(std::move(dependencies));
        controller->setEnabled(enabled);
        return controller;
    }
    void idle(OCRController& controller) {
        ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); })) << "the job never ended";
    }
    // Brings the controller to its usual starting point, a loaded image and no job running. The
    // false means that replacing text has not been confirmed, which is fine while there is none.
    void loaded(OCRController& controller) {
        ASSERT_TRUE(controller.chooseImage(picture, false));
        idle(controller);
        ASSERT_TRUE(controller.image().has_value()) << controller.message().value_or("").toStdString();
    }

    QTemporaryDir folder;
    QString picture;
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    std::shared_ptr<HeldEngine> engine = std::make_shared<HeldEngine>();
    HeldCapture capture;
    bool screenAccess = true;
};

TEST_F(OCRControllerTest, RecognisesWithProgressAndRefusesASecondJobMeanwhile) {
    auto ocr = make();
    loaded(*ocr);
    EXPECT_EQ(ocr->message(), QStringLiteral("Image loaded. Choose Read the Text to begin."));
    ASSERT_TRUE(ocr->recognize(false));
    EXPECT_EQ(ocr->phase(), QStringLiteral("Reading text…"));
    // The engine has no answer yet, so the first job is certain to be still running here.
    EXPECT_FALSE(ocr->refreshLanguages()) << "a second job started while one ran";
    ASSERT_TRUE(waitUntil([&] { return ocr->progress().has_value(); }));
    // 1.5, -0.1 and NaN show none; 0.5 is shown.
    EXPECT_EQ(ocr->progress(), 0.5);
    EXPECT_EQ(ocr->runtimeState(), ModuleRuntimeState::active);
    engine->answer(QStringLiteral("Hello world"));
    idle(*ocr);
    EXPECT_EQ(ocr->text(), QStringLiteral("Hello world"));
    EXPECT_EQ(ocr->message(), QStringLiteral("Text recognized. Review it before copying or sending it."));
    EXPECT_FALSE(ocr->progress().has_value());
    EXPECT_FALSE(ocr->isTextEdited());
    // Text that differs from what was recognised counts as the user's own work, and from here on
    // the unconfirmed calls below are refused.
    ocr->setText(QStringLiteral("Hello there"));
    EXPECT_TRUE(ocr->isTextEdited());

    // Replacing text asks first.
    EXPECT_FALSE(ocr->recognize(false));
    EXPECT_EQ(ocr->message(), QStringLiteral("Confirm Replace Text before recognizing this image again."));
    EXPECT_FALSE(ocr->chooseImage(picture, false));
    EXPECT_EQ(ocr->message(), QStringLiteral("Confirm Replace Text before choosing another image."));
    EXPECT_FALSE(ocr->captureAreaImage(false));
    EXPECT_EQ(ocr->message(), QStringLiteral("Confirm Replace Text before capturing another area."));

    ocr->copyText(&pasteboard);
    // The count is of the edited text, "Hello there", not of what was recognised.
    EXPECT_EQ(ocr->message(), QStringLiteral("Text copied · 2 words"));
    EXPECT_EQ(pasteboard.data(QStringLiteral("UTF8_STRING")), QByteArray("Hello there"));
    // A refused write has to surface as a message and as the failed state, so the user does not
    // paste old content believing it is new.
    pasteboard.refuseWrites(true);
    ocr->copyText(&pasteboard);
    EXPECT_EQ(ocr->message(), QStringLiteral("The text could not be copied. Try again."));
    EXPECT_EQ(ocr->runtimeState(), ModuleRuntimeState::failed);
}

TEST_F(OCRControllerTest, CancellingKeepsEverythingAndLateOutcomesAreDropped) {
    auto ocr = make();
    loaded(*ocr);
    const auto image = ocr->image()->id;
    ASSERT_TRUE(ocr->recognize(false));
    // Cancelling earlier could hit the job before the engine was reached. This makes sure a
    // running recognition is stopped.
    ASSERT_TRUE(waitUntil([&] { return engine->recognising(); }));
    ocr->cancel();
    EXPECT_EQ(ocr->message(), QStringLiteral("Cancelling… Your current image and text will be kept."));
    // Cancelling only asks. The controller stays busy until the engine has returned, and the final
    // message comes after that.
    EXPECT_TRUE(ocr->isBusy());
    idle(*ocr);
    EXPECT_EQ(ocr->message(), QStringLiteral("Cancelled. Your current image and text are unchanged."));
    EXPECT_FALSE(ocr->failed());
    EXPECT_EQ(ocr->image()->id, image);
    EXPECT_TRUE(ocr->text().isEmpty());

    // Typing while the image loads drops the loaded image.
    engine->holdLoads(true);
    ocr->setText(QStringLiteral("typed"));
    // The text "typed" is there now, so the load needs the confirming true.
    ASSERT_TRUE(ocr->chooseImage(picture, true));
    // Must come before the load is released, as the change has to fall between the start of the
    // job and its outcome.
    ocr->setText(QStringLiteral("typed more"));
    engine->holdLoads(false);
    idle(*ocr);
    EXPECT_EQ(ocr->message(), QStringLiteral("The text changed during loading. Your current image and text are unchanged."));
    // The id decides, since both loads read the same picture file.
    EXPECT_EQ(ocr->image()->id, image);
    EXPECT_EQ(ocr->text(), QStringLiteral("typed more"));

    // Switching off mid-job: no message, everything emptied, the busy state cleared when the job ends.
    engine->holdLoads(true);
    ASSERT_TRUE(ocr->chooseImage(picture, true));
    // The load is still held, so its outcome reaches a controller that is already off, and must
    // bring neither message nor image back.
    ocr->setEnabled(false);
    engine->holdLoads(false);
    idle(*ocr);
    EXPECT_FALSE(ocr->message());
    EXPECT_FALSE(ocr->image());
    EXPECT_TRUE(ocr->text().isEmpty());
    EXPECT_EQ(ocr->runtimeState(), ModuleRuntimeState::disabled);
}

TEST_F(OCRControllerTest, TheCaptureShortcutReadsAnAreaIntoTheClipboard) {
    auto ocr = make();
    // Given in advance, so the recognition that follows the capture finishes without another step
    // by the test.
    engine->answer(QStringLiteral("Area words"));
    ASSERT_TRUE(ocr->captureScreenArea(&pasteboard));
    // The capture may begin after the call has returned, so the test waits for the callback before
    // it answers.
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(capture.done); }));
    EXPECT_EQ(ocr->phase(), QStringLiteral("Selecting Screen Area"));
    capture.done(OCRImage::fromFile(picture, QStringLiteral("Screen Area")));
    // Ends the pending capture. With the old callback left in place, the wait for the second
    // capture would pass at once.
    capture.done = {};
    idle(*ocr);
    EXPECT_EQ(ocr->message(), QStringLiteral("Text copied · 2 words"));
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), QByteArray("Area words"));
    EXPECT_EQ(ocr->image()->name, QStringLiteral("Screen Area"));

    // Escape on the overlay: nothing was made, and the page says so.
    ASSERT_TRUE(ocr->captureScreenArea(&pasteboard));
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(capture.done); }));
    std::exchange(capture.done, {})(std::unexpected(OCRError::of(OCRError::Kind::captureCancelled)));
    idle(*ocr);
    EXPECT_EQ(ocr->message(), OCRError::of(OCRError::Kind::captureCancelled).message
                                  + QStringLiteral(" Your current image and text are unchanged."));
    // The text of the first capture survives a cancelled second one.
    EXPECT_EQ(ocr->text(), QStringLiteral("Area words"));

    // The controller asks through a function that reads this flag, so the change reaches the one
    // already built.
    screenAccess = false;
    EXPECT_FALSE(ocr->captureScreenArea(&pasteboard));
    EXPECT_EQ(ocr->message(), OCRError::of(OCRError::Kind::screenPermission).message);
}

TEST_F(OCRControllerTest, AShortenedOrEmptyReadingIsNotCopied) {
    auto ocr = make();
    engine->answer(QStringLiteral("long"), true);
    // The true above marks the answer as shortened. Such a text is shown for review but must not
    // reach the clipboard unseen, as the empty pasteboard below confirms.
    ASSERT_TRUE(ocr->readTextToPasteboard(&pasteboard, QStringLiteral("Reading text…"), ocr->loadImageFile(picture)));
    idle(*ocr);
    EXPECT_EQ(ocr->message(), QStringLiteral("Text shortened to 256 KB. Review it before copying."));
    EXPECT_FALSE(pasteboard.data(QStringLiteral("text/plain")).has_value());
    // An empty reading is a finished job with its own message, not an error.
    engine->answer(QString());
    ASSERT_TRUE(ocr->readTextToPasteboard(&pasteboard, QStringLiteral("Reading text…"), ocr->loadImageFile(picture)));
    idle(*ocr);
    EXPECT_EQ(ocr->message(), QStringLiteral("No text found. Try a clearer image or Accurate."));
}

TEST_F(OCRControllerTest, CopyAndExportStopAt256KBCountedInUTF8Bytes) {
    auto ocr = make();
    // "é" is two bytes: 131,072 of them are exactly the limit.
    ocr->setText(QString(131'072, u'é'));
    EXPECT_TRUE(ocr->canCopyText());
    EXPECT_EQ(ocr->textDocumentData()->size(), 262'144);
    ocr->setText(QString(131'072, u'é') + u'x');
    EXPECT_FALSE(ocr->canCopyText());
    EXPECT_EQ(ocr->textDocumentData().error().kind, OCRError::Kind::textTooLarge);
    // Once switched off, being disabled is the reason given, no longer the size.
    ocr->setEnabled(false);
    EXPECT_EQ(ocr->textDocumentData().error().kind, OCRError::Kind::disabled);
}

TEST_F(OCRControllerTest, OptionsAreSavedAndOnlySoundStoredOptionsAreLoaded) {
    {
        auto ocr = make();
        OCROptions options = ocr->options();
        options.quality = OCRQuality::accurate;
        ocr->setOptions(options);
        options.language = QStringLiteral("not valid!");
        ocr->setOptions(options);
        // The session keeps the language as it was set; the controllers made below show that it
        // does not come back from the defaults.
        EXPECT_EQ(ocr->options().language, QStringLiteral("not valid!"));
    }
    // A new controller finds the accurate quality that was saved first, so the unsound options set
    // after it did not spoil the stored ones.
    EXPECT_EQ(make()->options().quality, OCRQuality::accurate);
    EXPECT_EQ(make()->options().language, QStringLiteral("automatic"));
    (void)defaults.setValue(OCRController::optionsKey, QByteArray(R"({"language":"de-DE","correctLanguage":true})")
                                                           + QByteArray(1024, ' '));
    // Trailing spaces leave the JSON well formed but make it more than a kilobyte long. None of it
    // is taken over, not even the language, and the options are the defaults.
    EXPECT_EQ(make()->options(), OCROptions{});
}

TEST_F(OCRControllerTest, QuittingWaitsForTheRunningJobAndStartsNoMore) {
    auto ocr = make();
    loaded(*ocr);
    // No answer is ever given in this test, so the recognition can end only by being stopped.
    ASSERT_TRUE(ocr->recognize(false));
    bool done = false;
    ocr->cancelForQuit([&done] { done = true; });
    // The call returns while the job is still ending; the callback comes once it has, which is
    // when quitting may go on.
    EXPECT_FALSE(done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(ocr->isBusy());
    // Even a confirmed load is refused now, because a new job would hold up the quit.
    EXPECT_FALSE(ocr->chooseImage(picture, true));
    EXPECT_FALSE(ocr->currentDestination().has_value());
}

} // namespace
} // namespace talvorn
