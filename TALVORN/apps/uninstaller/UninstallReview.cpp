#include "TALVORN/apps/uninstaller/UninstallReview.h"

namespace talvorn {

QList<UninstallCandidate> UninstallReview::candidates() const {
    QList<UninstallCandidate> chosen;
    for (const QUuid& id : candidateIDs)
        for (const UninstallCandidate& candidate : snapshot.candidates)
            if (candidate.id == id) {
                chosen.append(candidate);
                break;
            }
    return chosen;
}

bool UninstallReview::requiresDataReview() const {
    for (const UninstallCandidate& candidate : candidates())
        if (candidate.uncertain || uninstallCategoryNeedsDataReview(candidate.category)
            || (candidate.tree && candidate.tree->containsModels))
            return true;
    return false;
}

} // namespace talvorn
