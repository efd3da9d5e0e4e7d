/*
 * Drives the flatpak command line and turns its tab-separated output into package listings. read()
 * runs five queries in a fixed order and feeds their output to parseList(), parseUpdates() and
 * unusedSize(), giving up at the first query that fails. The argument builders only compose
 * command lines, which a caller passes to run(). Names must look like application ids, both when
 * parsed from output and when put into a command.
 */
#include "TALVORN/apps/leftovers/FlatpakPackages.h"

#include "TALVORN/apps/inventory/AppUpdatePlan.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace talvorn {

namespace {

// Empty lines are skipped, but empty columns are kept so that positions hold. Callers use
// value(n), which gives an empty string when a line has too few columns.
QList<QStringList> rows(const QString& output) {
    QList<QStringList> lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.split(QLatin1Char('\t'));
    return lines;
}

constexpr double kLargestSize = 1e15;

// "1.2 GB", "345.6 MB", "12 kB" as Flatpak writes sizes (decimal units).
qint64 sizeBytes(const QString& text) {
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() != 2)
        return 0;
    bool ok = false;
    // The C locale reads "1.2" the same way whatever decimal sign the session uses.
    const double value = QLocale::c().toDouble(parts[0], &ok);
    if (!ok || value < 0)
        return 0;
    const QString unit = parts[1].toLower();
    // "1.2 GB" gives 1.2 × 1e9 = 1200000000 bytes. An unknown unit gets scale 0, so the size
    // counts as nothing instead of being guessed.
    const double scale = unit == QLatin1String("kb") ? 1e3 : unit == QLatin1String("mb") ? 1e6
                         : unit == QLatin1String("gb") ? 1e9 : unit == QLatin1String("tb") ? 1e12 : unit == QLatin1String("bytes") ? 1 : 0;
    // No runtime comes near a petabyte: a larger figure is a misread, and converting it could overflow.
    const double bytes = value * scale;
    return bytes < kLargestSize ? static_cast<qint64>(bytes) : 0;
}

} // namespace

bool FlatpakPackages::isInstalled() const {
    return QFileInfo(m_program).isExecutable();
}

QList<FlatpakPackages::Package> FlatpakPackages::parseList(const QString& output, bool app) {
    QList<Package> packages;
    for (const QStringList& columns : rows(output)) {
        const QString name = columns.value(0).trimmed();
        // Drops lines that do not start with an id, such as a notice mixed into the output. A
        // missing version stays empty.
        if (AppUpdatePlan::isPlausibleBundleIdentifier(name))
            packages << Package{name, columns.value(1).trimmed(), app};
    }
    return packages;
}

QList<FlatpakPackages::Outdated> FlatpakPackages::parseUpdates(const QString& output, const QList<Package>& installed) {
    // The update lines do not tell applications from runtimes, so the installed list decides. A
    // name not among the installed applications is marked as not an application.
    QSet<QString> apps;
    for (const Package& package : installed)
        if (package.app)
            apps.insert(package.name);
    QList<Outdated> outdated;
    for (const QStringList& columns : rows(output)) {
        const QString name = columns.value(0).trimmed();
        if (AppUpdatePlan::isPlausibleBundleIdentifier(name))
            outdated << Outdated{name, columns.value(1).trimmed(), apps.contains(name)};
    }
    return outdated;
}

// Estimates what a cleanup frees: the sizes of runtimes that no installed application names.
std::optional<QString> FlatpakPackages::unusedSize(const QString& appRuntimes, const QString& runtimeSizes) {
    QSet<QString> used;
    // Just the id before the first slash is kept: "org.gnome.Platform/x86_64/46" becomes
    // "org.gnome.Platform". Another branch of a used runtime therefore counts as used as well.
    for (const QStringList& columns : rows(appRuntimes))
        used.insert(columns.value(0).trimmed().section(QLatin1Char('/'), 0, 0));
    qint64 total = 0;
    for (const QStringList& columns : rows(runtimeSizes)) {
        const QString id = columns.value(0).trimmed().section(QLatin1Char('/'), 0, 0);
        // Extensions (locales, GL drivers, codecs) belong to the runtimes they extend.
        bool extension = false;
        for (const QString& base : used)
            extension |= id.startsWith(base + QLatin1Char('.'));
        if (id.isEmpty() || used.contains(id) || extension)
            continue;
        // Both terms are at most 1e15, so the sum fits in 64 bits before it is capped again.
        total = std::min<qint64>(total + sizeBytes(columns.value(1)), static_cast<qint64>(kLargestSize));
    }
    // Also reached when unused runtimes exist but none of their sizes could be read.
    if (total <= 0)
        return std::nullopt;
    return QLocale::c().formattedDataSize(total, 1, QLocale::DataSizeSIFormat);
}

PackageCommandRunner::Result FlatpakPackages::run(const QStringList& arguments, const std::atomic<bool>* stop) const {
    if (!isInstalled()) {
        PackageCommandRunner::Result missing;
        missing.errors = QStringLiteral("Flatpak isn't installed.");
        return missing;
    }
    return PackageCommandRunner::run(m_program, arguments, {}, m_limits, stop);
}

std::expected<FlatpakPackages::Listing, QString> FlatpakPackages::read(const std::atomic<bool>* stop) const {
    struct Step {
        QStringList arguments;
        PackageCommandRunner::Result result;
    };
    // The results are picked by index below, so a change in this order must be made there too.
    QList<Step> steps = {
        {{"list", "--app", "--columns=application,version"}, {}},
        {{"list", "--runtime", "--columns=application,version"}, {}},
        {{"remote-ls", "--updates", "--columns=application,version"}, {}},
        {{"list", "--app", "--columns=runtime"}, {}},
        {{"list", "--runtime", "--columns=ref,size"}, {}},
    };
    for (Step& step : steps) {
        step.result = run(step.arguments, stop);
        // One failed query fails the whole listing, since a partial one would look as if packages
        // were missing.
        if (step.result.status != 0) {
            QString reason = step.result.errors.trimmed().section(QLatin1Char('\n'), -1).left(300);
            if (reason.isEmpty())
                reason = QStringLiteral("it ended with status %1").arg(step.result.status);
            return std::unexpected(QStringLiteral("Flatpak couldn't list what it installed: ") + reason +
                                   (reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
        }
    }
    Listing listing;
    listing.packages = parseList(steps[0].result.output, true) + parseList(steps[1].result.output, false);
    // Needs listing.packages filled in first, to tell which updates belong to applications.
    listing.outdated = parseUpdates(steps[2].result.output, listing.packages);
    listing.cleanupSize = unusedSize(steps[3].result.output, steps[4].result.output);
    return listing;
}

std::optional<QStringList> FlatpakPackages::updateArguments(const QString& name) const {
    // A name that fails either check yields no arguments, so it does not reach the command line.
    if (!AppUpdatePlan::isPlausibleBundleIdentifier(name) || !AppUpdatePlan::isSafeArgument(name))
        return std::nullopt;
    return QStringList{"update", "--noninteractive", "-y", name};
}

QStringList FlatpakPackages::updateAllArguments() const {
    // Without a name, flatpak updates everything installed.
    return {"update", "--noninteractive", "-y"};
}

QStringList FlatpakPackages::cleanupArguments() const {
    // Flatpak itself decides here what is unused, so the amount freed can differ from the estimate
    // of unusedSize().
    return {"uninstall", "--unused", "--noninteractive", "-y"};
}

std::optional<QStringList> FlatpakPackages::uninstallArguments(const QString& name) const {
    if (!AppUpdatePlan::isPlausibleBundleIdentifier(name) || !AppUpdatePlan::isSafeArgument(name))
        return std::nullopt;
    return QStringList{"uninstall", "--noninteractive", "-y", name};
}

} // namespace talvorn
