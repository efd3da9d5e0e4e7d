/*
 * Lists, updates and removes packages by running `brew` and reading the text or JSON it prints.
 * Each command passes through run(), which looks up the program, adds the quiet environment and
 * applies the limits and the stop flag. read() chains the listing commands and hands their output
 * to the static parsers, which start no process themselves. The last function chooses between
 * Flatpak and Homebrew for the whole program.
 */
#include "TALVORN/apps/leftovers/HomebrewPackages.h"

#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/leftovers/FlatpakPackages.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace talvorn {

namespace {

// parseList() takes every non-blank line of output for a package, so brew has to print nothing but
// its answer: no self-update first, no hints, no colour codes around names.
const QStringList& quietEnvironment() {
    static const QStringList environment = {
        QStringLiteral("HOMEBREW_NO_AUTO_UPDATE=1"),
        QStringLiteral("HOMEBREW_NO_ANALYTICS=1"),
        QStringLiteral("HOMEBREW_NO_ENV_HINTS=1"),
        QStringLiteral("HOMEBREW_NO_COLOR=1"),
    };
    return environment;
}

// Quotes only the last line of the error text, cut to 300 characters. A timeout replaces whatever
// was printed, and a silent failure is told by its status. The full stop is added only where the
// reason lacks one.
QString failure(const PackageCommandRunner::Result& result) {
    QString reason = result.errors.trimmed().section(QLatin1Char('\n'), -1).left(300);
    if (result.timedOut)
        reason = QStringLiteral("it took too long and was stopped");
    else if (reason.isEmpty())
        reason = QStringLiteral("it ended with status %1").arg(result.status);
    return QStringLiteral("Homebrew couldn't list what it installed: ") + reason +
           (reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
}

} // namespace

QStringList HomebrewPackages::linuxPlaces() {
    return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew"), QDir::homePath() + QStringLiteral("/.linuxbrew/bin/brew")};
}

// The order of m_places decides which installation wins when there are several.
QString HomebrewPackages::executable() const {
    for (const QString& place : m_places) {
        const QFileInfo file(place);
        // QFileInfo follows links, so a `brew` that links to a script counts, while a folder,
        // which can carry the execute bit too, doesn't.
        if (file.isFile() && file.isExecutable())
            return place;
    }
    return {};
}

PackageCommandRunner::Result HomebrewPackages::run(const QStringList& arguments, const std::atomic<bool>* stop) const {
    const QString program = executable();
    // Without a program no process starts; the reason goes into `errors`, the field failure()
    // quotes from.
    if (program.isEmpty()) {
        PackageCommandRunner::Result missing;
        missing.errors = QStringLiteral("Homebrew isn't installed.");
        return missing;
    }
    return PackageCommandRunner::run(program, arguments, quietEnvironment(), m_limits, stop);
}

// The first word is the name and the last the version: "wget 1.21 1.24" gives wget at 1.24. A line
// with a name alone gets an empty version.
QList<PackageManager::Package> HomebrewPackages::parseList(const QString& output, bool cask) {
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    QList<Package> packages;
    for (const QString& line : output.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        packages << Package{pieces.first(), pieces.last() == pieces.first() ? QString() : pieces.last(), cask};
    }
    return packages;
}

// A missing key or a single element that isn't an object yields an empty list for the whole key.
// An object without a textual name is merely skipped, and one without a textual version stays,
// with an empty version.
QList<PackageManager::Outdated> HomebrewPackages::parseOutdated(const QJsonObject& document, const QString& key, bool cask) {
    const QJsonValue value = document.value(key);
    if (!value.isArray())
        return {};
    const QJsonArray elements = value.toArray();
    for (const QJsonValue& element : elements)
        if (!element.isObject())
            return {};
    QList<Outdated> outdated;
    for (const QJsonValue& element : elements) {
        const QJsonObject item = element.toObject();
        if (!item.value(QStringLiteral("name")).isString())
            continue;
        const QJsonValue current = item.value(QStringLiteral("current_version"));
        outdated << Outdated{item.value(QStringLiteral("name")).toString(), current.isString() ? current.toString() : QString(), cask};
    }
    return outdated;
}

// Searches both streams joined, so it doesn't matter which one carries the phrase. From "free
// approximately 1.2GB of disk space" it takes "1.2GB", up to the next white space.
std::optional<QString> HomebrewPackages::cleanupEstimate(const QString& output, const QString& errors) {
    const QString text = output + errors;
    const QString phrase = QStringLiteral("free approximately ");
    const qsizetype at = text.indexOf(phrase);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + phrase.size();
    while (end < text.size() && !text[end].isSpace())
        ++end;
    const QString size = text.mid(at + phrase.size(), end - at - phrase.size());
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

// The first three commands must succeed, and the first that fails ends the reading with its
// reason, so a listing is never returned half filled.
std::expected<PackageManager::Listing, QString> HomebrewPackages::read(const std::atomic<bool>* stop) const {
    const PackageCommandRunner::Result casks = run({"list", "--cask", "--versions"}, stop);
    if (casks.status != 0)
        return std::unexpected(failure(casks));
    const PackageCommandRunner::Result formulae = run({"list", "--formula", "--versions"}, stop);
    if (formulae.status != 0)
        return std::unexpected(failure(formulae));
    const PackageCommandRunner::Result outdated = run({"outdated", "--json=v2"}, stop);
    if (outdated.status != 0)
        return std::unexpected(failure(outdated));
    // A dry run that fails only leaves the estimate unknown.
    const PackageCommandRunner::Result dryRun = run({"cleanup", "--dry-run"}, stop);

    Listing listing;
    listing.packages = parseList(casks.output, true) + parseList(formulae.output, false);
    // Output that isn't JSON becomes an empty object here, and both calls of parseOutdated() then
    // return empty lists.
    const QJsonObject document = QJsonDocument::fromJson(outdated.output.toUtf8()).object();
    listing.outdated = parseOutdated(document, QStringLiteral("casks"), true) +
                       parseOutdated(document, QStringLiteral("formulae"), false);
    if (dryRun.status == 0)
        listing.cleanupSize = cleanupEstimate(dryRun.output, dryRun.errors);
    return listing;
}

// A name the check refuses gives no arguments at all, so callers have to handle the empty optional
// before run().
std::optional<QStringList> HomebrewPackages::updateArguments(const QString& name, bool cask) const {
    if (!AppUpdatePlan::isSafeArgument(name))
        return std::nullopt;
    return cask ? QStringList{"upgrade", "--cask", name} : QStringList{"upgrade", name};
}

// Names a cask in every case: formulae, the tools, can't be uninstalled through this method.
std::optional<QStringList> HomebrewPackages::uninstallArguments(const QString& name) const {
    if (!AppUpdatePlan::isSafeArgument(name))
        return std::nullopt;
    return QStringList{"uninstall", "--cask", name};
}

// Flatpak goes first when both are present. With neither, the Flatpak object is returned all the
// same, so callers get a usable pointer and learn the state from isInstalled().
std::shared_ptr<PackageManager> PackageManager::forThisSystem() {
    auto flatpak = std::make_shared<FlatpakPackages>();
    if (flatpak->isInstalled())
        return flatpak;
    auto homebrew = std::make_shared<HomebrewPackages>();
    if (homebrew->isInstalled())
        return homebrew;
    return flatpak;
}

} // namespace talvorn
