/*
 * Folds text for comparison: normalization splits accents from letters, then a shared helper drops
 * nonspacing marks and folds case.
 */
#include "TALVORN/kit/SearchText.h"

namespace talvorn {

namespace {
QString withoutCombiningMarks(const QString& decomposed) {
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // A composed é counts as a letter here, so callers decompose first.
        if (c.category() != QChar::Mark_NonSpacing)
            kept.append(c);
    }
    return kept.toCaseFolded();
}
} // namespace

QString searchFolded(const QString& text) { return withoutCombiningMarks(text.normalized(QString::NormalizationForm_D)); }

QString compatibilityFolded(const QString& text) {
    return withoutCombiningMarks(text.normalized(QString::NormalizationForm_KD));
}

} // namespace talvorn
