#include "platform/speech/SpeechRecognizerPocketSphinx.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

const QString testData = QStringLiteral("/usr/share/pocketsphinx/test/data");
const QString modelRoot = QStringLiteral("/usr/share/pocketsphinx/model");

// The recogniser's own test recording, decoded with its small turtle language model and the US
// English acoustic model, as the engine runs: in pieces of 64 ms.
TEST(SpeechRecognizerPocketSphinx, GoForwardReadsAsItsWords) {
    const QString raw = testData + QStringLiteral("/goforward.raw");
    if (!QFileInfo::exists(raw) || !QFileInfo::exists(modelRoot + QStringLiteral("/en-us/en-us")))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-testdata and pocketsphinx-en-us are not installed (scripts/install-deps installs them).");
    SpeechRecognizerPocketSphinx recognizer(
        QStringLiteral("en-US"), {modelRoot + QStringLiteral("/en-us/en-us"), testData + QStringLiteral("/turtle.lm.bin"),
                                  testData + QStringLiteral("/turtle.dic")});
    ASSERT_TRUE(recognizer.unsupportedReason().isEmpty()) << recognizer.unsupportedReason().toStdString();
    auto decoder = recognizer.decoder(QStringLiteral("en-US"));
    ASSERT_TRUE(testing::isOk(decoder));
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(sound.constData());
    const qsizetype count = sound.size() / 2;
    ASSERT_TRUE(testing::isOk((*decoder)->start()));
    QString partial;
    for (qsizetype at = 0; at < count; at += 1024) {
        (*decoder)->feed(samples + at, std::min<qsizetype>(1024, count - at));
        partial = (*decoder)->partial();
    }
    EXPECT_FALSE(partial.isEmpty()) << "running text while the sound comes";
    EXPECT_EQ((*decoder)->finish(), QStringLiteral("go forward ten meters"));
    // The decoder is reused for the next utterance.
    ASSERT_TRUE(testing::isOk((*decoder)->start()));
    (*decoder)->feed(samples, count);
    EXPECT_EQ((*decoder)->finish(), QStringLiteral("go forward ten meters"));
}

TEST(SpeechRecognizerPocketSphinx, TheInstalledModelsAreTheLanguages) {
    if (!QFileInfo::exists(modelRoot + QStringLiteral("/en-us/en-us.lm.bin")))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-en-us is not installed (scripts/install-deps installs it).");
    SpeechRecognizerPocketSphinx recognizer(modelRoot);
    EXPECT_TRUE(recognizer.locales().contains(QStringLiteral("en-US")));
    SpeechRecognizerPocketSphinx none(testing::temporaryFolder());
    EXPECT_TRUE(none.locales().isEmpty());
    EXPECT_TRUE(none.unsupportedReason().contains(QStringLiteral("pocketsphinx-en-us")));
    EXPECT_FALSE(none.decoder(QStringLiteral("en-US")));
}

} // namespace
} // namespace talvorn::platform
