#pragma once

#include <QString>

namespace talvorn {

// Why the shortcuts page could not hand a change to its owner; the message is a full sentence shown
// in the page's banner.
struct ShortcutPageError {
    QString message;
};

} // namespace talvorn
