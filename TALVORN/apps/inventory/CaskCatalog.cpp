/*
 * Builds an index from the catalogue's JSON and looks applications up in it. index() files a cask
 * under the name of each bundle it installs, together with the texts of its removal data. match()
 * takes the casks filed under the application's file name and keeps those whose removal texts
 * mention its bundle identifier. Names and texts are lower-cased while indexing, and match()
 * lower-cases its side too, so plain comparisons suffice.
 */
#include "TALVORN/apps/inventory/CaskCatalog.h"

#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/inventory/AppVersions.h"
#include "TALVORN/apps/inventory/AppcastParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

QString lastComponent(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the whole text is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

} // namespace

// "4.2,123" gives "4.2". Empty pieces are skipped, so a text that is empty or only commas gives
// none.
std::optional<QString> CaskEntry::comparableVersion() const {
    const QStringList pieces = version.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.first() == QLatin1String("latest"))
        return std::nullopt;
    return pieces.first();
}

QUrl CaskCatalog::url(const QString& host) {
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(host);
    address.setPath(QStringLiteral("/api/cask.json"));
    return address;
}

void CaskCatalog::collectStrings(const QJsonValue& value, QStringList& into) {
    // Tested for each value before it is added, so the list stops at exactly the limit however
    // deeply the values nest. Object keys aren't collected, only the values under them.
    if (into.size() >= maximumIdentifiers)
        return;
    if (value.isString()) {
        into << value.toString();
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectStrings(element, into);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectStrings(it.value(), into);
    }
}

std::optional<CaskCatalog::Index> CaskCatalog::index(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray casks = document.array();
    // One element that isn't an object rejects the whole document, whereas an object with unusable
    // fields only loses its own cask further down.
    for (const QJsonValue& cask : casks)
        if (!cask.isObject())
            return std::nullopt;

    Index result;
    const qsizetype count = std::min<qsizetype>(casks.size(), maximumCasks);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonObject cask = casks[i].toObject();
        if (cask.isEmpty())
            continue;
        const QJsonValue token = cask.value(QStringLiteral("token"));
        const QJsonValue version = cask.value(QStringLiteral("version"));
        const QJsonValue artifacts = cask.value(QStringLiteral("artifacts"));
        if (!token.isString() || !version.isString() || !artifacts.isArray())
            continue;
        // An artifact that isn't an object drops the cask, so the loop below can read each one as
        // an object.
        bool allObjects = true;
        for (const QJsonValue& artifact : artifacts.toArray())
            allObjects = allObjects && artifact.isObject();
        if (!allObjects)
            continue;

        CaskEntry entry{token.toString(), version.toString(), {}, {}, std::nullopt, std::nullopt};
        for (const QJsonValue& value : artifacts.toArray()) {
            const QJsonObject artifact = value.toObject();
            if (const QJsonValue app = artifact.value(QStringLiteral("app")); app.isArray()) {
                QStringList paths;
                for (const QJsonValue& element : app.toArray()) {
                    // A string adds a path, and an object with a target renames the path before
                    // it: "Foo.app" followed by the target "Bar.app" leaves only "Bar.app". A
                    // target with no path before it is ignored.
                    if (element.isString())
                        paths << element.toString();
                    else if (const QJsonValue target = element.toObject().value(QStringLiteral("target"));
                             element.isObject() && target.isString() && !paths.isEmpty())
                        paths.last() = target.toString();
                }
                // A target beside the app list names no particular path, so it is applied only
                // when there is exactly one.
                if (const QJsonValue target = artifact.value(QStringLiteral("target"));
                    paths.size() == 1 && target.isString())
                    paths.first() = target.toString();
                for (const QString& path : paths)
                    if (const QString name = lastComponent(path).toLower(); name.endsWith(QLatin1String(".app")))
                        entry.appNames << name;
            }
            for (const QString& key : {QStringLiteral("uninstall"), QStringLiteral("zap")})
                if (artifact.contains(key))
                    collectStrings(artifact.value(key), entry.identifiers);
        }
        // Without a bundle name the cask couldn't be filed, and without removal texts match()
        // could never confirm it.
        if (entry.appNames.isEmpty() || entry.identifiers.isEmpty())
            continue;
        // A missing or differently shaped level reads as empty in Qt's JSON types, so the chain
        // needs no checks and ends in an empty array.
        const QJsonArray minimum = cask.value(QStringLiteral("depends_on"))
                                       .toObject()
                                       .value(QStringLiteral("macos"))
                                       .toObject()
                                       .value(QStringLiteral(">="))
                                       .toArray();
        // Starting at false for an empty array also guards the calls to first() below. Only the
        // first text is used, and only when it is a plain dotted version.
        bool minimumTexts = !minimum.isEmpty();
        for (const QJsonValue& text : minimum)
            minimumTexts = minimumTexts && text.isString();
        if (minimumTexts && AppVersions::components(minimum.first().toString()))
            entry.minimumSystem = minimum.first().toString();
        if (const QJsonValue homepage = cask.value(QStringLiteral("homepage")); homepage.isString())
            entry.homepage = AppcastParser::secureURL(homepage.toString());
        // mentionsBundleID() lower-cases the identifier but not the texts it searches, so they
        // have to be lower-cased here.
        for (QString& identifier : entry.identifiers)
            identifier = identifier.toLower();
        QStringList seen;
        for (const QString& name : entry.appNames) {
            // A name may occur twice in one cask. Filing the cask twice under it would make
            // match() count two candidates and answer Ambiguous for a single cask.
            if (seen.contains(name))
                continue;
            seen << name;
            result[name] << entry;
        }
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

// Finds the identifier as a whole run of characters. "com.foo.bar" is found in
// "caches/com.foo.bar.plist", since a slash and a dot end a word, but not in "com.foo.barista" or
// "my-com.foo.bar". The texts must already be lower case.
bool CaskCatalog::mentionsBundleID(const QString& bundleID, const QStringList& texts) {
    const QString id = bundleID.toLower();
    if (!AppUpdatePlan::isPlausibleBundleIdentifier(id))
        return false;
    for (const QString& text : texts) {
        // Goes on one character after a rejected place, because a later occurrence in the same
        // text may still stand alone.
        for (qsizetype at = text.indexOf(id); at >= 0; at = text.indexOf(id, at + 1)) {
            const qsizetype after = at + id.size();
            const bool openBefore = at == 0 || !isWordCharacter(text[at - 1]);
            const bool openAfter = after >= text.size() || !isWordCharacter(text[after]);
            if (openBefore && openAfter)
                return true;
        }
    }
    return false;
}

// One confirmed cask is the answer whatever its token. Among several, a token without "@" wins if
// it is the only such one: "foo" and "foo@beta" give "foo". Two plain tokens, or several that all
// carry "@", are Ambiguous.
CaskCatalog::Match CaskCatalog::match(const InstalledApplication& app, const Index& index) {
    const QString key = lastComponent(app.url.path()).toLower();
    QList<CaskEntry> kept;
    for (const CaskEntry& entry : index.value(key))
        if (mentionsBundleID(app.bundleID, entry.identifiers))
            kept << entry;
    if (kept.size() == 1)
        return kept.first();
    QList<CaskEntry> plain;
    for (const CaskEntry& entry : kept)
        if (!entry.token.contains(QLatin1Char('@')))
            plain << entry;
    if (plain.size() == 1)
        return plain.first();
    if (kept.isEmpty())
        return std::monostate{};
    return Ambiguous{};
}

} // namespace talvorn
