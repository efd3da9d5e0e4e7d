/*
 * Runs the recognition engine on pictures drawn in memory and checks the text, codes, errors and
 * languages it reports. Pictures are encoded as PNG and admitted through OCRImage::fromData before
 * recognize sees them. Three tests use the engine from englishEngine, while the stuck-engine test
 * replaces the recognition step with a function that blocks until the test releases it, so that
 * time limits and the gate's count of stuck calls can be observed.
 */
#include "TALVORN/capture/ocr/OCREngine.h"
#include "tests/capture/ocr/OCRTestPictures.h"

#include <QPainter>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace talvorn {
namespace {

OCRImage imageOf(const QImage& picture) {
    auto image = OCRImage::fromData(ocrtest::png(picture), QStringLiteral("page.png"));
    EXPECT_TRUE(image.has_value());
    return *image;
}

// Reading is what these tests check, not the time limit (the stuck-engine test does): a machine busy
// with other work must not turn a slow read into a failure.
OCREngine englishEngine() {
    OCREngine::Settings settings;
    settings.fastLimit = settings.accurateLimit = std::chrono::minutes(4);
    // A fixed preference keeps the automatic language choice from depending on the locale of the
    // machine that runs the test.
    settings.preferredLanguages = [] { return QStringList{QStringLiteral("en-GB")}; };
    return OCREngine(settings);
}

TEST(OCREngineTest, ReadsARenderedPageWordForWordInBothQualitiesAndAsMarkdown) {
    // The expected reading has neither the "# " of the first entry nor the blank entry, which is
    // why five entries give a line count of 4.
    const QStringList page{QStringLiteral("# Shopping list"), QStringLiteral("Fresh bread and butter"),
                           QStringLiteral(""), QStringLiteral("- Seven green apples"), QStringLiteral("- Two lemons")};
    const OCRImage image = imageOf(ocrtest::printed(page, 32));
    OCREngine engine = englishEngine();
    for (const OCRQuality quality : {OCRQuality::fast, OCRQuality::accurate}) {
        OCROptions options;
        options.quality = quality;
        std::atomic<int> reports = 0;
        const auto result = engine.recognize(image, options, [&reports](std::optional<double>) { ++reports; }, {});
        ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
        EXPECT_EQ(result->text, QStringLiteral("Shopping list\nFresh bread and butter\n- Seven green apples\n- Two lemons"))
            << rawValue(quality).toStdString();
        EXPECT_EQ(result->lineCount, 4);
        EXPECT_EQ(result->imageID, image.id);
        EXPECT_FALSE(result->truncated);
        // Integer division accepts any revision from 500 to 599.
        EXPECT_EQ(result->engineRevision / 100, 5);
        EXPECT_GE(reports.load(), 1);
    }
    OCROptions markdown;
    markdown.output = OCROutput::markdown;
    const auto laidOut = engine.recognize(image, markdown, {}, {});
    ASSERT_TRUE(laidOut.has_value());
    // Blocks are parted by a blank line, but neighbouring list items by a single newline, so the
    // two bullets form one list.
    EXPECT_EQ(laidOut->text, QStringLiteral("## Shopping list\n\nFresh bread and butter\n\n- Seven green apples\n- Two lemons"));
}

TEST(OCREngineTest, FindsCodesAndOnlyAWebLinkOpens) {
    QImage picture(760, 320, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawImage(20, 40, ocrtest::qrCode("https://example.org/menu"));
        painter.drawImage(400, 40, ocrtest::qrCode("javascript:alert(1)"));
    }
    OCREngine engine = englishEngine();
    const auto result = engine.recognize(imageOf(picture), OCROptions{}, {}, {});
    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    ASSERT_EQ(result->codes.size(), 2);
    // The loop tells the codes apart by payload, so the order in which they are found does not
    // matter.
    for (const OCRCode& code : result->codes) {
        EXPECT_EQ(code.kind, QStringLiteral("QR code"));
        if (code.payload == QLatin1String("https://example.org/menu")) {
            EXPECT_EQ(code.url(), QUrl(QStringLiteral("https://example.org/menu")));
        } else {
            EXPECT_EQ(code.payload, QStringLiteral("javascript:alert(1)"));
            // The script payload is still reported as text; it just yields no URL to open.
            EXPECT_FALSE(code.url());
        }
    }
}

TEST(OCREngineTest, AStuckEngineTimesOutAndTwoStuckCallsMakeTheNextBusy) {
    struct Stuck {
        std::mutex lock;
        std::condition_variable released;
        bool free = false;
        std::atomic<int> running = 0;
    };
    // Shared ownership keeps the lock and the condition alive for calls that are still blocked
    // after recognize has given up on them.
    auto stuck = std::make_shared<Stuck>();
    // The gate is declared before the engine that points to it, so it is destroyed after the
    // engine.
    BlockingCall::Gate gate(2);
    OCREngine::Settings settings;
    settings.gate = &gate;
    settings.fastLimit = std::chrono::milliseconds(80);
    settings.installedLanguages = [] { return QStringList{QStringLiteral("eng")}; };
    // An engine that ignores every request to stop, until the test lets it go.
    settings.perform = [stuck](VisionJob&) -> std::expected<VisionJob::Output, OCRError> {
        ++stuck->running;
        std::unique_lock held(stuck->lock);
        // The predicate covers spurious wakeups and lets a call that arrives after the release
        // pass without sleeping.
        stuck->released.wait(held, [&] { return stuck->free; });
        --stuck->running;
        return VisionJob::Output{};
    };
    OCREngine engine(settings);
    const OCRImage image = imageOf(ocrtest::printed({QStringLiteral("x")}));
    for (int call = 0; call < 2; ++call) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = engine.recognize(image, OCROptions{}, {}, {});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, OCRError::Kind::timedOut);
        // Nothing sets free until both calls have returned, so a return within 5 seconds can come
        // only from the 80 ms limit, with wide slack for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_EQ(gate.stuck(), 2);
    const auto refused = engine.recognize(image, OCROptions{}, {}, {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, OCRError::Kind::busy);
    // Still 2 after three calls: the refused one never reached the perform function.
    EXPECT_EQ(stuck->running.load(), 2);

    {
        std::lock_guard held(stuck->lock);
        // Setting the flag under the lock prevents a waiter from testing it, missing the
        // notification and then sleeping for good.
        stuck->free = true;
    }
    stuck->released.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Released calls finish on their own threads, so the count falls a little later and has to be
    // polled.
    while (gate.stuck() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gate.stuck(), 0) << "the released calls never left the gate";

    OCROptions spaced;
    // Two routes lead to the same error: "en US" is malformed because of its space, while "tlh" is
    // absent from an installed list that holds just "eng".
    spaced.language = QStringLiteral("en US");
    EXPECT_EQ(engine.recognize(image, spaced, {}, {}).error().kind, OCRError::Kind::unsupportedLanguage);
    spaced.language = QStringLiteral("tlh");
    EXPECT_EQ(engine.recognize(image, spaced, {}, {}).error().kind, OCRError::Kind::unsupportedLanguage);
}

TEST(OCREngineTest, ListsTheInstalledLanguagesUnderLocaleIDs) {
    OCREngine engine = englishEngine();
    const auto languages = engine.languages(OCRQuality::fast, {});
    ASSERT_TRUE(languages.has_value()) << languages.error().message.toStdString();
    ASSERT_FALSE(languages->isEmpty());
    // The installed list is not overridden here, so this needs English data on the machine. The
    // entry is en-US even though the preferred language is en-GB.
    EXPECT_TRUE(languages->contains(OCRLanguage{QStringLiteral("en-US"), QStringLiteral("English")}));
}

} // namespace
} // namespace talvorn
