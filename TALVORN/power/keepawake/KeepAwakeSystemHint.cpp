/*
 * Adds advice about systemd-logind when a failure sentence contains one of three fixed,
 * case-sensitive words, so rewording those sentences can silently lose the hint.
 */
#include "TALVORN/power/keepawake/KeepAwakeSystemHint.h"

namespace talvorn {

QString keepAwakeSystemHint(const QString& failure) {
    if (!failure.contains(QLatin1String("logind")) && !failure.contains(QLatin1String("login1")) &&
        !failure.contains(QLatin1String("system bus")))
        return {};
    return QStringLiteral("Keep Awake holds the computer awake through systemd-logind on the system bus: make sure "
                          "it runs (on a system without systemd, install elogind), then choose Try Again.");
}

} // namespace talvorn
