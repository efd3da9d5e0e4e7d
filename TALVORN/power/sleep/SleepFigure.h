#pragma once

#include <QString>

namespace talvorn {

// One figure of the sleep history's overview.
struct SleepFigure {
    QString symbol;
    QString value;
    QString caption;

    friend bool operator==(const SleepFigure&, const SleepFigure&) = default;
};

} // namespace talvorn
