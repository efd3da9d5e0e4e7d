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

// A script's words as the language model and dictionary the decoder loads: the punctuation around
// words goes, an apostrophe the dictionary spells stays (and one the script dropped is found), every
// pronunciation of a kept word comes along, and words the dictionary cannot say are left out.
TEST(SpeechRecognizerPocketSphinx, AVocabularyBecomesABigramModelAndADictionaryOfItsWords) {
    const QByteArray dictionary = "a AH\na(2) EY\ncat K AE T\ndon't D OW N T\ngo G OW\ngone G AO N\nsat S AE T\n";
    using R = SpeechRecognizerPocketSphinx;
    const R::Restricted cut = R::restricted(dictionary, {QStringLiteral("A"), QStringLiteral("cat,"), QStringLiteral("sat."),
                                                         QStringLiteral("Zyxw"), QStringLiteral("a"), QStringLiteral("\u201cDon't\u201d"),
                                                         QStringLiteral("Cat!")});
    EXPECT_EQ(cut.words, (QStringList{QStringLiteral("a"), QStringLiteral("cat"), QStringLiteral("don't"), QStringLiteral("sat")}));
    EXPECT_EQ(cut.dictionary, QByteArray("a AH\na(2) EY\ncat K AE T\ndon't D OW N T\nsat S AE T\n"));
    const QString model = QString::fromUtf8(cut.languageModel);
    // Four words and the two sentence marks; seven pairs of neighbours: <s> a, a cat, cat sat, sat a,
    // a don't, don't cat, cat </s> (cat is followed twice, by sat and by the end).
    EXPECT_TRUE(model.startsWith(QStringLiteral("\\data\\\nngram 1=6\nngram 2=7\n"))) << model.toStdString();
    // A reader reads on: a word's followers in the script take all but a thousandth of its context.
    EXPECT_TRUE(model.contains(QStringLiteral("-99.0000 <s> -3.0000\n")));
    EXPECT_TRUE(model.contains(QStringLiteral("-0.0004 <s> a\n"))) << "the script opens with a";
    EXPECT_TRUE(model.contains(QStringLiteral("-0.3015 cat sat\n"))) << "half of cat's followers' share";
    EXPECT_TRUE(model.endsWith(QStringLiteral("\\end\\\n")));
    EXPECT_TRUE(R::restricted(dictionary, {QStringLiteral("zyxw")}).words.isEmpty());
    EXPECT_TRUE(R::restricted("dont D OW N T\n", {QStringLiteral("don't")}).words == QStringList{QStringLiteral("dont")});
}

// The recogniser's own recording, heard with the full US English model but listening only for a
// script's words (among others the speaker never says): the words come out right.
TEST(SpeechRecognizerPocketSphinx, ADecoderRestrictedToAScriptHearsItsWords) {
    const QString raw = testData + QStringLiteral("/goforward.raw");
    const auto model = SpeechRecognizerPocketSphinx::modelIn(modelRoot + QStringLiteral("/en-us"));
    if (!QFileInfo::exists(raw) || !model)
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-testdata and pocketsphinx-en-us are not installed (scripts/install-deps installs them).");
    SpeechRecognizerPocketSphinx recognizer(QStringLiteral("en-US"), *model);
    const QStringList script = QStringLiteral("Turn left, then go forward ten meters and stop. Go back five meters.")
                                   .split(QLatin1Char(' '));
    auto decoder = recognizer.restrictedDecoder(QStringLiteral("en-US"), script);
    ASSERT_TRUE(testing::isOk(decoder));
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    ASSERT_TRUE(testing::isOk((*decoder)->start()));
    const auto* samples = reinterpret_cast<const qint16*>(sound.constData());
    for (qsizetype at = 0; at < sound.size() / 2; at += 1024)
        (*decoder)->feed(samples + at, std::min<qsizetype>(1024, sound.size() / 2 - at));
    EXPECT_EQ((*decoder)->finish(), QStringLiteral("go forward ten meters"));
    // Without "ten" in the script, only the script's words can be heard.
    const QStringList other{QStringLiteral("go"), QStringLiteral("forward"), QStringLiteral("five"), QStringLiteral("meters"),
                            QStringLiteral("back")};
    auto narrow = recognizer.restrictedDecoder(QStringLiteral("en-US"), other);
    ASSERT_TRUE(testing::isOk(narrow));
    ASSERT_TRUE(testing::isOk((*narrow)->start()));
    (*narrow)->feed(samples, sound.size() / 2);
    const QString heard = (*narrow)->finish();
    EXPECT_FALSE(heard.isEmpty());
    for (const QString& word : heard.split(QLatin1Char(' ')))
        EXPECT_TRUE(other.contains(word)) << word.toStdString() << " in " << heard.toStdString();
    // No word the dictionary knows: the full model, as for dictation.
    EXPECT_TRUE(testing::isOk(recognizer.restrictedDecoder(QStringLiteral("en-US"), {QStringLiteral("zyxwv")})));
}

TEST(SpeechRecognizerPocketSphinx, TheInstalledModelsAreTheLanguages) {
    if (!QFileInfo::exists(modelRoot + QStringLiteral("/en-us/en-us.lm.bin")))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-en-us is not installed (scripts/install-deps installs it).");
    SpeechRecognizerPocketSphinx recognizer(modelRoot);
    EXPECT_TRUE(recognizer.locales().contains(QStringLiteral("en-US")));
    // British English is served by the American model, which the page names as Debian does.
    EXPECT_EQ(recognizer.servingLocale(QStringLiteral("en-GB")), QStringLiteral("en-US"));
    EXPECT_EQ(recognizer.modelName(QStringLiteral("en-GB")), QStringLiteral("en-us"));
    EXPECT_EQ(recognizer.engineName(), QStringLiteral("PocketSphinx"));
    EXPECT_EQ(recognizer.servingLocale(QStringLiteral("de-DE")), std::nullopt);
    EXPECT_EQ(recognizer.modelName(QStringLiteral("de-DE")), QString());
    SpeechRecognizerPocketSphinx none(testing::temporaryFolder());
    EXPECT_TRUE(none.locales().isEmpty());
    EXPECT_TRUE(none.unsupportedReason().contains(QStringLiteral("pocketsphinx-en-us")));
    EXPECT_FALSE(none.decoder(QStringLiteral("en-US")));
}

} // namespace
} // namespace talvorn::platform
