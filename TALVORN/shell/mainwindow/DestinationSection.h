#pragma once

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QList>
#include <QString>

namespace talvorn {

// One group of pages in the sidebar and the Go menu. Its identifier is also what the sidebar stores to
// remember that the group is folded.
struct DestinationSection {
    QString id;
    QString title;
    DSCategory category;
    QList<TalvornDestination> destinations;

    friend bool operator==(const DestinationSection&, const DestinationSection&) = default;
};

// The six groups in sidebar order. Together they list every page but home, each once; the order of
// pages within a group is the group's own, not the declaration order. Built once.
const QList<DestinationSection>& destinationSections();

} // namespace talvorn
