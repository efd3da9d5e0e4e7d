#pragma once

#include <QUuid>

namespace talvorn {

// What the user asked of one clip row; the page decides what happens.
struct ClipRowAction {
    enum class Kind { keep, copy, star, remove, shelf, readText };

    Kind kind = Kind::copy;
    // The collection of `keep`.
    QUuid collection;

    static ClipRowAction keep(const QUuid& collection) { return {Kind::keep, collection}; }

    friend bool operator==(const ClipRowAction&, const ClipRowAction&) = default;
};

} // namespace talvorn
