/*
 * Checks the clipboard preferences and converts them to and from JSON. Writing puts the unordered
 * sets into a fixed order, and reading demands every key with the right type, returning either
 * complete preferences or an error. Reading does not check ranges or identifiers, so a caller has
 * to ask isValid about the result before relying on its values.
 */
#include "TALVORN/clipboard/store/ClipboardPreferences.h"

#include "TALVORN/clipboard/store/ClipboardRecordJson.h"
#include "TALVORN/clipboard/store/ClipboardText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace talvorn {

QSet<QString> ClipboardPreferences::defaultExcludedBundleIDs()
{
    // The password managers of a Linux desktop by their desktop-file ids, one id each: KeePassXC,
    // Bitwarden, 1Password (their Flatpak ids), GNOME's Passwords and Keys, KWalletManager. Packages
    // whose desktop id holds no "." cannot pass the identifier rule; their copies are kept out by the
    // secret marker.
    return {
        QStringLiteral("org.keepassxc.KeePassXC"),
        QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("com.onepassword.OnePassword"),
        QStringLiteral("org.gnome.seahorse.Application"),
        QStringLiteral("org.kde.kwalletmanager5"),
    };
}

bool ClipboardPreferences::isValid() const
{
    // Both ends are included; 8,760 hours are 365 days.
    if (maximumItems < 1 || maximumItems > 1'000 || retentionHours < 1 || retentionHours > 8'760)
        return false;
    if (excludedBundleIDs.size() > 100)
        return false;
    // An empty set passes, while a single identifier that breaks the rule makes all the
    // preferences invalid.
    return std::all_of(excludedBundleIDs.begin(), excludedBundleIDs.end(), ClipboardText::isValidBundleIdentifier);
}

QByteArray ClipboardPreferences::toJson() const
{
    nlohmann::json excluded = nlohmann::json::array();
    QStringList identifiers(excludedBundleIDs.begin(), excludedBundleIDs.end());
    // A QSet has no stable order, so without sorting equal preferences could give different text
    // from one run to the next.
    identifiers.sort();
    for (const QString& identifier : identifiers)
        excluded.push_back(identifier.toStdString());
    nlohmann::json kinds = nlohmann::json::array();
    // Walking the full list of kinds, rather than the set, gives the names a fixed order.
    for (const ClipboardKind kind : ClipboardKinds::all())
        if (allowedKinds.contains(kind))
            kinds.push_back(ClipboardKinds::text(kind).toStdString());
    return ClipboardRecordJson::write(nlohmann::json{{"maximumItems", maximumItems},
                                                     {"retentionHours", retentionHours},
                                                     {"keepsHistoryAfterRestart", keepsHistoryAfterRestart},
                                                     {"excludedBundleIDs", excluded},
                                                     {"allowedKinds", kinds}});
}

std::expected<ClipboardPreferences, ClipboardError> ClipboardPreferences::fromJson(const QByteArray& text)
{
    // A syntax error is passed on as the parser reported it; the checks below deal with text that
    // parses but has the wrong shape.
    auto parsed = ClipboardRecordJson::parse(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    const nlohmann::json& object = *parsed;
    const auto unreadable = [](const char* key) {
        return std::unexpected(ClipboardError::decoding(
            QStringLiteral("The value of \"%1\" is missing or of the wrong kind.").arg(QLatin1String(key))));
    };
    // Looking up a key in something other than an object finds nothing, so without this check an
    // array would be reported as lacking "maximumItems".
    if (!object.is_object())
        return std::unexpected(ClipboardError::decoding(QStringLiteral("Expected a dictionary.")));
    ClipboardPreferences preferences;
    // Answers false for a missing or non-integer value and leaves `into` untouched. A number
    // written as 24.0 is a float to the parser and is refused. Zero or a negative number is
    // accepted here and left to isValid.
    const auto integer = [&](const char* key, qint64& into) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_number_integer())
            return false;
        // The parser keeps non-negative integers as unsigned. One above 9,223,372,036,854,775,807
        // does not fit in qint64 and would come out as a different number, so it is refused before
        // the conversion.
        if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return false;
        into = found->get<std::int64_t>();
        return true;
    };
    if (!integer("maximumItems", preferences.maximumItems))
        return unreadable("maximumItems");
    if (!integer("retentionHours", preferences.retentionHours))
        return unreadable("retentionHours");
    const auto keeps = object.find("keepsHistoryAfterRestart");
    // Only true or false will do; 0, 1 and the string "true" are refused.
    if (keeps == object.end() || !keeps->is_boolean())
        return unreadable("keepsHistoryAfterRestart");
    preferences.keepsHistoryAfterRestart = keeps->get<bool>();
    const auto excluded = object.find("excludedBundleIDs");
    if (excluded == object.end() || !excluded->is_array())
        return unreadable("excludedBundleIDs");
    // Cleared so the result holds exactly what the text lists; otherwise identifiers a new object
    // starts with would return after the user had removed them. Duplicates in the text merge in
    // the set.
    preferences.excludedBundleIDs.clear();
    for (const auto& identifier : *excluded) {
        if (!identifier.is_string())
            return unreadable("excludedBundleIDs");
        preferences.excludedBundleIDs.insert(QString::fromStdString(identifier.get<std::string>()));
    }
    const auto kinds = object.find("allowedKinds");
    if (kinds == object.end() || !kinds->is_array())
        return unreadable("allowedKinds");
    preferences.allowedKinds.clear();
    for (const auto& name : *kinds) {
        // A non-string and an unknown name both end up as an empty optional, and either one fails
        // the whole read instead of being skipped.
        const auto kind = name.is_string() ? ClipboardKinds::fromText(QString::fromStdString(name.get<std::string>()))
                                           : std::nullopt;
        if (!kind)
            return unreadable("allowedKinds");
        preferences.allowedKinds.insert(*kind);
    }
    return preferences;
}

} // namespace talvorn
