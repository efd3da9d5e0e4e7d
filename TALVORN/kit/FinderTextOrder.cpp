#include "TALVORN/kit/FinderTextOrder.h"

#include <algorithm>

namespace talvorn {

int compareDuplicateText(const QString& a, const QString& b) {
    if (a == b)
        return 0;
    // Where the texts first differ in ASCII characters that no following mark can combine with, the
    // equal prefix normalizes alike and those two characters decide: the ranked lists sort thousands
    // of paths, which must not each be normalized.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype at = 0;
    while (at < common && a[at] == b[at])
        ++at;
    const auto plain = [at](const QString& text) {
        return (at >= text.size() || text[at].unicode() < 0x80) && (at + 1 >= text.size() || text[at + 1].unicode() < 0x80);
    };
    if (plain(a) && plain(b)) {
        if (at == a.size())
            return -1;
        if (at == b.size())
            return 1;
        return a[at].unicode() < b[at].unicode() ? -1 : 1;
    }
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

bool duplicateTextLess(const QString& a, const QString& b) {
    return compareDuplicateText(a, b) < 0;
}

} // namespace talvorn
