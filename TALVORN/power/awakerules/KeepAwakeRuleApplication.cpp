/*
 * Builds, checks and serializes the application that a rule waits for. A picked desktop entry goes
 * through fromBundle, which parses the file and returns a target only if isValid accepts it. A
 * stored target goes through fromJson, which leaves that check to the trigger's validationMessage.
 * KeepAwakeTrigger::match compares the result of id() to find running instances.
 */
#include "TALVORN/power/awakerules/KeepAwakeRuleApplication.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/PowerJson.h"
#include "platform/apps/DesktopEntry.h"
#include "platform/instances/RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace talvorn {

// Cleaning the path makes different spellings of one place equal: "/apps/./a.desktop" and
// "/apps/a.desktop" give the same id.
QString KeepAwakeRuleApplication::id() const {
    return bundleIdentifier + QLatin1Char('|') + QDir::cleanPath(url.path());
}

bool KeepAwakeRuleApplication::isValid() const {
    const int identifierLength = graphemetext::length(bundleIdentifier, 255);
    const int nameLength = graphemetext::length(name, 256);
    return identifierLength >= 1 && identifierLength <= 255 &&
           bundleIdentifier != platform::talvornApplicationIdentifier() && url.isValid() && url.isLocalFile() &&
           QFileInfo(url.path()).suffix().toLower() == QStringLiteral("desktop") && nameLength >= 1 && nameLength <= 256;
}

std::optional<KeepAwakeRuleApplication> KeepAwakeRuleApplication::fromBundle(const QUrl& url, const QString& locale) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(url.toLocalFile());
    QFile file(path);
    // A desktop entry is small; anything that is not a regular file is never read.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The complete base name drops just the last suffix: "org.example.App.desktop" gives
    // "org.example.App", where the plain base name would give "org".
    const QString identifier = QFileInfo(path).completeBaseName();
    // At most 262,144 bytes are read, so a huge file cannot fill memory; anything beyond that is
    // not parsed.
    const auto entry = platform::DesktopEntry::parse(identifier, file.read(256 * 1024), locale);
    if (!entry || !entry->isApplication || entry->noDisplay || entry->hidden || identifier.isEmpty())
        return std::nullopt;
    const QString name = entry->displayName().isEmpty() ? identifier : entry->displayName();
    // The final check also turns down a file without the ".desktop" suffix, TALVORN's own entry
    // and an overlong name.
    KeepAwakeRuleApplication target{identifier, QUrl::fromLocalFile(path), name};
    if (!target.isValid())
        return std::nullopt;
    return target;
}

// The location is written percent-encoded, a space as "%20", so that the strict parse in fromJson
// can read it back.
QJsonObject KeepAwakeRuleApplication::toJson() const {
    return {{QStringLiteral("bundleIdentifier"), bundleIdentifier},
            {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
            {QStringLiteral("name"), name}};
}

std::expected<KeepAwakeRuleApplication, PowerRecordError> KeepAwakeRuleApplication::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("application target");
    auto identifier = powerjson::string(object, QStringLiteral("bundleIdentifier"), record);
    auto url = powerjson::string(object, QStringLiteral("url"), record);
    auto name = powerjson::string(object, QStringLiteral("name"), record);
    if (!identifier)
        return std::unexpected(identifier.error());
    if (!url)
        return std::unexpected(url.error());
    if (!name)
        return std::unexpected(name.error());
    const QUrl location(*url, QUrl::StrictMode);
    // A location that does not parse would be written back as nothing.
    if (!location.isValid())
        return std::unexpected(PowerRecordError{QStringLiteral("The application's location is not a valid URL.")});
    return KeepAwakeRuleApplication{*identifier, location, *name};
}

} // namespace talvorn
