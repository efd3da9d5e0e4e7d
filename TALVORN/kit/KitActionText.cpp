/*
 * Doubles ampersands in a copy of the text: "A & B" becomes "A && B".
 */
#include "TALVORN/kit/KitActionText.h"

namespace talvorn {

QString KitActionText::literal(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace talvorn
