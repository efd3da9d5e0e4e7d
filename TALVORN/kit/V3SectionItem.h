#pragma once

#include <QString>

namespace talvorn {

// One entry of a page's section menu. `isInline`: the entry is a section of the page and choosing it
// scrolls there; otherwise choosing it opens something else, normally one of the page's sheets.
struct V3SectionItem {
    QString id;
    QString title;
    QString symbol;
    bool isInline = true;

    friend bool operator==(const V3SectionItem&, const V3SectionItem&) = default;
};

} // namespace talvorn
