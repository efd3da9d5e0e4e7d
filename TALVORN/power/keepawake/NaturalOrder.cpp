/*
 * Cuts both names into runs of digits and runs of other characters and compares them pair by pair;
 * the first unequal pair decides. Two digit runs compare as numbers, any other pair as case-folded
 * text in the locale's order.
 */
#include "TALVORN/power/keepawake/NaturalOrder.h"

namespace talvorn::naturalorder {
namespace {

// Moves `at` past the run it returns. `at` must lie inside the text, because the character there
// decides the kind of run.
QStringView run(const QString& text, qsizetype& at) {
    const qsizetype begin = at;
    const bool digits = text[at].isDigit();
    while (at < text.size() && text[at].isDigit() == digits)
        ++at;
    return QStringView(text).mid(begin, at - begin);
}

} // namespace

int compare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = a[i].isDigit();
        const bool digitsB = b[j].isDigit();
        const QStringView left = run(a, i);
        const QStringView right = run(b, j);
        if (digitsA && digitsB) {
            QStringView l = left;
            QStringView r = right;
            // One digit always stays, so "000" becomes "0" and not an empty run.
            while (l.size() > 1 && l.front() == QLatin1Char('0'))
                l = l.mid(1);
            while (r.size() > 1 && r.front() == QLatin1Char('0'))
                r = r.mid(1);
            // Without leading zeros the longer number is the larger: "9" comes before "10".
            // Nothing is converted to an integer, so long runs cannot overflow.
            if (l.size() != r.size())
                return l.size() < r.size() ? -1 : 1;
            if (const int order = l.compare(r); order != 0)
                return order;
            // "007" and "7" tie here, and the runs after them decide.
            continue;
        }
        if (const int order = QString::localeAwareCompare(left.toString().toCaseFolded(), right.toString().toCaseFolded());
            order != 0)
            return order;
    }
    // Every pair was equal, so the name with text left over comes later: "Editor" before
    // "Editor2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace talvorn::naturalorder
