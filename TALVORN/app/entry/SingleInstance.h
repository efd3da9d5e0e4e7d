#pragma once

#include "platform/instances/RunningApplications.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// Which copy of TALVORN keeps running when several start: the one launched first, by launch date
// and then by the lower pid, so of two copies started together exactly one survives.
struct SingleInstance {
    // The identifier copies are listed under: the current one's, else "app.talvorn.mac".
    static QString identifierOf(const platform::RunningApplication& current);

    // Whether `a` launched before `b`. A missing launch date counts as the distant past.
    static bool launchedBefore(const platform::RunningApplication& a, const platform::RunningApplication& b);

    // The earliest listed copy that launched before `current`, ignoring `current` itself, copies that
    // have terminated (zombies included) and applications under another identifier. Nothing when
    // `current` is the earliest.
    static std::optional<platform::RunningApplication>
    earlierCopy(const platform::RunningApplication& current,
                const QList<platform::RunningApplication>& listed);
};

} // namespace talvorn
