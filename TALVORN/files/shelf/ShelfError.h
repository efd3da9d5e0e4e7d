#pragma once

#include <QString>

namespace talvorn {

// A failure of the Shelf's file access; `message` is the sentence the user reads.
struct ShelfError {
    QString message;
};

} // namespace talvorn
