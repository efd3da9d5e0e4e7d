/*
 * Runs ocrResultTitle over a table of closing message, failure flag and recognized text, and
 * compares the short title it gives for each. The table also holds the cases with no message,
 * where the flag alone separates a failure from a stop.
 */
#include "TALVORN/capture/ocr/OCRResultTitle.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(OCRResultTitle, NamesEachWayARecognitionEnds) {
    // The title groups thousands by the default locale, so US English is set first to get "1,205"
    // with a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        std::optional<QString> message;
        bool failed;
        QString text;
        QString title;
    };
    // 1,204 words plus "end" make 1,205; the extra spaces and line break before "end" must not
    // count as words.
    const QString words = QString(QStringLiteral("word ")).repeated(1204) + QStringLiteral("  \n end");
    const QList<Case> cases{
        {QStringLiteral("Text copied · 12 words"), false, {}, QStringLiteral("Text copied · 12 words")},
        {QStringLiteral("Cancelled. Your current image and text are unchanged."), false, {}, QStringLiteral("Reading cancelled")},
        {QStringLiteral("The engine stopped."), true, {}, QStringLiteral("Couldn’t read text")},
        {QStringLiteral("No text found. Try a clearer image or Accurate."), false, {}, QStringLiteral("No text found")},
        {QStringLiteral("Text recognized. Review it before copying or sending it."), false, words,
         QStringLiteral("Text ready · 1,205 words")},
        {QStringLiteral("Text shortened to 256 KB. Review it before copying."), false, QStringLiteral(" a  b "),
         QStringLiteral("Text ready · 2 words")},
        {QStringLiteral("Clipboard image loaded."), false, {}, QStringLiteral("Reading stopped")},
        {std::nullopt, true, {}, QStringLiteral("Couldn’t read text")},
        {std::nullopt, false, {}, QStringLiteral("Reading stopped")},
    };
    // A case without a message prints as "(none)" when it fails.
    for (const Case& c : cases)
        EXPECT_EQ(ocrResultTitle(c.message, c.failed, c.text), c.title) << c.message.value_or(QStringLiteral("(none)")).toStdString();
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace talvorn
