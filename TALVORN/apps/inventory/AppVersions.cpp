/*
 * Parses version texts into numbers and orders them number by number, refusing whatever isn't
 * plain digits and dots. Both comparisons go through components(), so its limits decide what can
 * be ordered at all. compare() and sameScale() don't call each other; a caller that needs both
 * answers has to ask both.
 */
#include "TALVORN/apps/inventory/AppVersions.h"

namespace talvorn::AppVersions {

namespace {

bool isTrimmedSpace(QChar c) {
    return c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x2028) && c != QChar(0x2029) &&
           (c == QLatin1Char('\t') || c.category() == QChar::Separator_Space);
}

} // namespace

std::optional<QList<quint32>> components(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    const QString body = text.mid(begin, end - begin);
    if (body.isEmpty() || body.size() > 64)
        return std::nullopt;
    const QStringList pieces = body.split(QLatin1Char('.'));
    if (pieces.size() > 8)
        return std::nullopt;
    QList<quint32> numbers;
    for (const QString& piece : pieces) {
        // Nine digits reach at most 999,999,999, which fits 32 bits, so the value built below
        // can't overflow. An empty piece rejects texts such as "1..2" or "1.".
        if (piece.isEmpty() || piece.size() > 9)
            return std::nullopt;
        quint32 value = 0;
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + static_cast<quint32>(c.unicode() - u'0');
        }
        numbers << value;
    }
    return numbers;
}

std::optional<int> compare(const QString& a, const QString& b) {
    // Equal texts count as the same even when they aren't numbers, such as "beta" and "beta".
    if (a == b)
        return 0;
    const auto left = components(a);
    const auto right = components(b);
    if (!left || !right)
        return std::nullopt;
    const qsizetype length = std::max(left->size(), right->size());
    for (qsizetype i = 0; i < length; ++i) {
        // A missing number counts as 0, so 1.2 equals 1.2.0 and is older than 1.2.1.
        const quint32 x = i < left->size() ? (*left)[i] : 0;
        const quint32 y = i < right->size() ? (*right)[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool sameScale(const QString& a, const QString& b) {
    const auto left = components(a);
    const auto right = components(b);
    if (!left || !right || left->isEmpty() || right->isEmpty())
        return false;
    const quint64 low = std::min(left->first(), right->first());
    const quint64 high = std::max(left->first(), right->first());
    // A lower number of 0 or 1 gives a limit of 10: 1 against 9 passes, 1 against 10 doesn't. 5
    // against 2024 fails at a limit of 50. Nine digits times ten need the 64 bits.
    const quint64 base = low >= 2 ? low : 1;
    return high < base * 10;
}

QString systemText(int major, int minor, int patch) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

} // namespace talvorn::AppVersions
