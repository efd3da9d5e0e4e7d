/*
 * Supplies the texts shown for an installed application and the order in which names sort. The
 * updater kind chooses both its raw name and the advice on how to update, with the unknown kind
 * falling through to the last return. The name comparison stands apart from the rest and works on
 * case-folded copies, reading runs of digits as numbers.
 */
#include "TALVORN/apps/inventory/InstalledApplication.h"

namespace talvorn {

QString appUpdaterRawValue(AppUpdater updater) {
    switch (updater) {
    case AppUpdater::sparkle:
        return QStringLiteral("sparkle");
    case AppUpdater::electron:
        return QStringLiteral("electron");
    case AppUpdater::appStore:
        return QStringLiteral("appStore");
    case AppUpdater::system:
        return QStringLiteral("system");
    case AppUpdater::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Walks both names together, so "App 2" sorts before "App 10" because one digit is fewer than two.
// A result of 0 doesn't mean equal texts: "app 02" and "App 2" also tie.
int compareApplicationNames(const QString& a, const QString& b) {
    const QString x = a.toCaseFolded();
    const QString y = b.toCaseFolded();
    qsizetype i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (x[i].isDigit() && y[j].isDigit()) {
            qsizetype iEnd = i, jEnd = j;
            while (iEnd < x.size() && x[iEnd].isDigit())
                ++iEnd;
            while (jEnd < y.size() && y[jEnd].isDigit())
                ++jEnd;
            // Leading zeros say nothing of the value.
            qsizetype iStart = i, jStart = j;
            // Stops before the last digit, so "000" still leaves one "0" to compare.
            while (iStart + 1 < iEnd && x[iStart] == QLatin1Char('0'))
                ++iStart;
            while (jStart + 1 < jEnd && y[jStart] == QLatin1Char('0'))
                ++jStart;
            const qsizetype iLength = iEnd - iStart, jLength = jEnd - jStart;
            // Without leading zeros the longer run is the larger number. Comparing lengths and
            // then digits avoids a conversion, so a run of any length can't overflow.
            if (iLength != jLength)
                return iLength < jLength ? -1 : 1;
            if (const int order = QStringView(x).sliced(iStart, iLength).compare(QStringView(y).sliced(jStart, jLength)))
                return order;
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (x[i] != y[j]) {
            // The locale orders the two characters first. Where it sees no difference, their code
            // values decide, so differing characters don't tie.
            const int order = QString::localeAwareCompare(QStringView(x).sliced(i, 1), QStringView(y).sliced(j, 1));
            if (order != 0)
                return order;
            return x[i] < y[j] ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left comes first: "Mail" before
    // "Mail Pro".
    if (x.size() - i != y.size() - j)
        return (x.size() - i) < (y.size() - j) ? -1 : 1;
    return 0;
}

QString InstalledApplication::detailsText() const {
    // The labels stay even when their value is empty, so the text has a fixed shape with the bare
    // path last.
    return QStringList{name,
                       QStringLiteral("Version: ") + version,
                       QStringLiteral("Build: ") + build,
                       QStringLiteral("Bundle ID: ") + bundleID,
                       QStringLiteral("Source evidence: ") + sourceHint,
                       url.path()}
        .join(QLatin1Char('\n'));
}

QString InstalledApplication::updateAdvice() const {
    const QString& n = name;
    switch (updater) {
    case AppUpdater::sparkle:
        // A menu bar application is described without a menu named after it, so the advice points
        // to its own menu or settings.
        if (isMenuBarApp)
            return QStringLiteral("Open ") + n +
                   QStringLiteral(", then choose Check for Updates\u2026 in its menu or settings. ") + n +
                   QStringLiteral(" downloads and installs the update itself.");
        return QStringLiteral("Open ") + n + QStringLiteral(", then choose Check for Updates\u2026 in the ") + n +
               QStringLiteral(" menu. It downloads and installs the update itself.");
    case AppUpdater::electron:
        return n + QStringLiteral(" updates itself while it's open and finishes when it restarts. A new version can "
                                  "reach you a little later than it appears here. To check now, open it and choose "
                                  "Check for Updates\u2026 if its menu offers it.");
    case AppUpdater::appStore: {
        // Only the exact hint "Snap" selects Snap; any other hint with this updater is worded as
        // Flatpak.
        const QString store = sourceHint == QLatin1String("Snap") ? QStringLiteral("Snap") : QStringLiteral("Flatpak");
        return QStringLiteral("Update ") + n + QStringLiteral(" with ") + store + QStringLiteral(".");
    }
    case AppUpdater::system:
        return n + QStringLiteral(" is updated by the system's updater.");
    case AppUpdater::unknown:
        break;
    }
    return QStringLiteral("Open ") + n +
           QStringLiteral(" and look for Check for Updates in its menu or settings. If it has none, get the new "
                          "version from its website.");
}

} // namespace talvorn
