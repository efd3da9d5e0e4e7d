#include "TALVORN/apps/uninstaller/UninstallReview.h"

#include <algorithm>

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

QList<UninstallCandidate> UninstallReview::inMoveOrder() const {
    const UninstallApplication& app = snapshot.application;
    const auto rank = [&app](const UninstallCandidate& candidate) {
        if (candidate.category != UninstallCategory::application)
            return 0;
        if (candidate.url == app.url)
            return 3;
        return candidate.url == app.payload ? 2 : 1;
    };
    QList<UninstallCandidate> order = candidates();
    std::stable_sort(order.begin(), order.end(),
                     [&rank](const UninstallCandidate& a, const UninstallCandidate& b) { return rank(a) < rank(b); });
    return order;
}

bool UninstallReview::requiresDataReview() const {
    for (const UninstallCandidate& candidate : candidates())
        if (candidate.uncertain || uninstallCategoryNeedsDataReview(candidate.category)
            || (candidate.tree && candidate.tree->containsModels))
            return true;
    return false;
}

} // namespace talvorn
