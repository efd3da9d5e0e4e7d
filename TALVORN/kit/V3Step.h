#pragma once

#include <QString>

namespace talvorn {

// One step of a numbered guide. Identified by its title: the titles of one guide are distinct.
struct V3Step {
    QString symbol;
    QString title;
    // One explanatory sentence.
    QString text;

    QString id() const { return title; }

    friend bool operator==(const V3Step&, const V3Step&) = default;
};

} // namespace talvorn
