/*
 * Chooses the noun first, with zero and negative counts taking the plural, then prepends the
 * locale-formatted number.
 */
#include "TALVORN/kit/CountedNoun.h"

#include <QLocale>

namespace talvorn {

QString countedNoun(qint64 count, const QString& one, const QString& many) {
    const QString noun = count == 1 ? one : many.isEmpty() ? one + QLatin1Char('s') : many;
    return QLocale().toString(count) + QLatin1Char(' ') + noun;
}

} // namespace talvorn
