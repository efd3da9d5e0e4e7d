/*
 * Picks a short title by the opening words of a message, trying the cases in a fixed order, and
 * adds a word count only when recognised text is ready.
 */
#include "TALVORN/capture/ocr/OCRResultTitle.h"

#include <QLocale>
#include <QRegularExpression>

namespace talvorn {

QString ocrResultTitle(const std::optional<QString>& message, bool failed, const QString& text) {
    const QString couldNotRead = QStringLiteral("Couldn’t read text");
    if (!message)
        return failed ? couldNotRead : QStringLiteral("Reading stopped");
    if (message->startsWith(QStringLiteral("Text copied ·")))
        return *message;
    // Comes before the test of the failed flag, so a cancellation never reads as a failure.
    if (message->startsWith(QLatin1String("Cancelled")))
        return QStringLiteral("Reading cancelled");
    if (failed)
        return couldNotRead;
    if (message->startsWith(QLatin1String("No text")))
        return QStringLiteral("No text found");
    if (message->startsWith(QLatin1String("Text recognized.")) || message->startsWith(QLatin1String("Text shortened"))) {
        // Empty parts are skipped, so leading or trailing white space adds no word: " a b " counts
        // 2.
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const qsizetype words = text.split(space, Qt::SkipEmptyParts).size();
        return QStringLiteral("Text ready · ") + QLocale().toString(words) + QStringLiteral(" words");
    }
    return QStringLiteral("Reading stopped");
}

} // namespace talvorn
