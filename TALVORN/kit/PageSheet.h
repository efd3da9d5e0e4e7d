#pragma once

#include <QString>

namespace talvorn {

// A page's request for a sheet. Equal when all three fields are; the page scaffold presents sheets by
// `id` alone, so two values with one id are the same sheet to it.
struct PageSheet {
    QString id;
    QString title;
    // True when the content brings its own scrolling: the sheet frame then adds no scroll view and no
    // padding.
    bool scrollsItself = false;

    friend bool operator==(const PageSheet&, const PageSheet&) = default;
};

} // namespace talvorn
