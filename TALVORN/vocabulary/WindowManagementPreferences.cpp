/*
 * Checks the window-management preferences against their limits and converts them to and from
 * JSON. Reading goes from bytes to a document to fromJson(), which stops at the first key it
 * cannot read and returns that error instead of a partly filled record. Reading settles kinds and
 * known names, while isValid() judges ranges, counts and duplicates, so a caller has to run it on
 * a record that was read before using it. Writing leaves out absent optional fields, so that
 * absence survives a round trip.
 */
#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "TALVORN/vocabulary/RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// The limits here are inclusive: a gap of 64 passes and 64.5 does not.
constexpr double largestGap = 64;
constexpr double smallestSnapThreshold = 4;
constexpr double largestSnapThreshold = 64;
constexpr qsizetype mostExcludedBundleIDs = 256;
// Measured with userPerceivedLength(), like the region name limit below, and not by the string's
// size in code units.
constexpr int longestBundleID = 255;
constexpr qsizetype mostRegions = 32;
constexpr int longestRegionName = 80;

bool isValidRegion(const SavedWindowRegion& region) {
    // Trimming is for this test alone: a name of spaces is refused, but a name with spaces around
    // it is kept as it is.
    if (region.name.trimmed().isEmpty())
        return false;
    if (userPerceivedLength(region.name, longestRegionName) > longestRegionName)
        return false;
    if (!region.region.isWithinUnitSquare())
        return false;
    // A region needs no shortcut, but one that is present has to be valid.
    return !region.shortcut || region.shortcut->isValid();
}

// Passed with the key to the recordjson readers in fromJson().
const QString record = QStringLiteral("window-management preferences");

} // namespace

bool WindowManagementPreferences::isValid() const {
    // The finite test is needed for NaN, which compares false with both bounds and would otherwise
    // pass as in range.
    if (!std::isfinite(gap) || gap < 0 || gap > largestGap)
        return false;
    if (!std::isfinite(snapThreshold) || snapThreshold < smallestSnapThreshold ||
        snapThreshold > largestSnapThreshold)
        return false;
    if (excludedBundleIDs.size() > mostExcludedBundleIDs)
        return false;
    for (const QString& bundleID : excludedBundleIDs) {
        if (bundleID.isEmpty() || userPerceivedLength(bundleID, longestBundleID) > longestBundleID)
            return false;
    }
    if (regions.size() > mostRegions)
        return false;
    // Identifiers must be unique because selectedRegion() stops at the first match, which would
    // leave a second region with the same identifier impossible to select.
    QSet<QUuid> seen;
    for (const SavedWindowRegion& region : regions) {
        if (!isValidRegion(region))
            return false;
        if (seen.contains(region.id))
            return false;
        seen.insert(region.id);
    }
    // No selection is valid, even with no regions saved. A selection whose region has been removed
    // is not, so whoever deletes the selected region must also clear or change selectedRegionID.
    return !selectedRegionID || selectedRegion().has_value();
}

// Gives nothing both when no region is selected and when the identifier matches none; isValid()
// relies on the second case. The result is a copy, so changing it does not change the saved
// region.
std::optional<SavedWindowRegion> WindowManagementPreferences::selectedRegion() const {
    if (!selectedRegionID)
        return std::nullopt;
    const auto found = std::find_if(regions.cbegin(), regions.cend(), [&](const SavedWindowRegion& region) {
        return region.id == *selectedRegionID;
    });
    if (found == regions.cend())
        return std::nullopt;
    return *found;
}

QJsonObject WindowManagementPreferences::toJson() const {
    // A QSet has no fixed order, so without sorting, equal preferences could produce different
    // text from one run to the next.
    QStringList bundleIDs(excludedBundleIDs.cbegin(), excludedBundleIDs.cend());
    bundleIDs.sort();
    QJsonArray regionArray;
    for (const SavedWindowRegion& region : regions)
        regionArray.append(region.toJson());

    QJsonObject object{
        {QStringLiteral("gap"), gap},
        {QStringLiteral("cyclesRepeatedHalves"), cyclesRepeatedHalves},
        {QStringLiteral("snapModifier"), toString(snapModifier)},
        {QStringLiteral("snapThreshold"), snapThreshold},
        {QStringLiteral("bottomEdgeThirds"), bottomEdgeThirds},
        {QStringLiteral("excludedBundleIDs"), QJsonArray::fromStringList(bundleIDs)},
        {QStringLiteral("regions"), regionArray},
    };
    // These tests ask whether a value is present, not whether it is true. An explicit false is
    // written, which matters for restoresSizeOnDrag and showsShortcutHints, where leaving it out
    // would read as on.
    if (snapToCustomRegions)
        object.insert(QStringLiteral("snapToCustomRegions"), *snapToCustomRegions);
    if (restoresSizeOnDrag)
        object.insert(QStringLiteral("restoresSizeOnDrag"), *restoresSizeOnDrag);
    if (showsShortcutHints)
        object.insert(QStringLiteral("showsShortcutHints"), *showsShortcutHints);
    if (selectedRegionID)
        object.insert(QStringLiteral("selectedRegionID"), recordjson::uuidText(*selectedRegionID));
    return object;
}

QByteArray WindowManagementPreferences::toJsonData() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

// Works on a local record that is returned only after every key has been read, so an error never
// hands out half a result. Numbers are taken as they come: a gap of 500 is read here and refused
// by isValid().
std::expected<WindowManagementPreferences, WindowRecordError>
WindowManagementPreferences::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(
            WindowRecordError{QStringLiteral("The window-management preferences are not a JSON object.")});
    const QJsonObject object = value.toObject();
    WindowManagementPreferences preferences;

    const auto gap = recordjson::number(object, QStringLiteral("gap"), record);
    if (!gap)
        return std::unexpected(gap.error());
    preferences.gap = *gap;

    const auto cycles = recordjson::boolean(object, QStringLiteral("cyclesRepeatedHalves"), record);
    if (!cycles)
        return std::unexpected(cycles.error());
    preferences.cyclesRepeatedHalves = *cycles;

    const auto modifierText = recordjson::string(object, QStringLiteral("snapModifier"), record);
    if (!modifierText)
        return std::unexpected(modifierText.error());
    // Two separate failures are possible: the value may not be text, caught above, or it may be
    // text that names no modifier, which gets its own message quoting it.
    const std::optional<SnapModifier> modifier = snapModifierFromString(*modifierText);
    if (!modifier)
        return std::unexpected(WindowRecordError{
            QStringLiteral("The snap modifier “%1” is not one TALVORN knows.").arg(*modifierText)});
    preferences.snapModifier = *modifier;

    const auto threshold = recordjson::number(object, QStringLiteral("snapThreshold"), record);
    if (!threshold)
        return std::unexpected(threshold.error());
    preferences.snapThreshold = *threshold;

    const auto thirds = recordjson::boolean(object, QStringLiteral("bottomEdgeThirds"), record);
    if (!thirds)
        return std::unexpected(thirds.error());
    preferences.bottomEdgeThirds = *thirds;

    // Pairs each key with a pointer to its field in the local record, so one loop body fills all
    // three. A further optional flag needs a line here and one in toJson().
    for (const auto& [key, field] :
         {std::pair{QStringLiteral("snapToCustomRegions"), &preferences.snapToCustomRegions},
          std::pair{QStringLiteral("restoresSizeOnDrag"), &preferences.restoresSizeOnDrag},
          std::pair{QStringLiteral("showsShortcutHints"), &preferences.showsShortcutHints}}) {
        // The test below it asks whether reading failed; a flag that was read as false passes and
        // is stored.
        const auto flag = recordjson::optionalBoolean(object, key, record);
        if (!flag)
            return std::unexpected(flag.error());
        *field = *flag;
    }

    const auto bundleIDs = recordjson::array(object, QStringLiteral("excludedBundleIDs"), record);
    if (!bundleIDs)
        return std::unexpected(bundleIDs.error());
    for (const QJsonValue& bundleID : *bundleIDs) {
        if (!bundleID.isString())
            return std::unexpected(WindowRecordError{
                QStringLiteral("An excluded application in the window-management preferences is not text.")});
        // Inserting into a set merges repeated identifiers, so duplicates in the file do not count
        // towards the limit of 256.
        preferences.excludedBundleIDs.insert(bundleID.toString());
    }

    const auto regions = recordjson::array(object, QStringLiteral("regions"), record);
    if (!regions)
        return std::unexpected(regions.error());
    // One unreadable region fails the whole record and is not skipped. The order of the list is
    // kept.
    for (const QJsonValue& regionValue : *regions) {
        auto region = SavedWindowRegion::fromJson(regionValue);
        if (!region)
            return std::unexpected(region.error());
        preferences.regions.append(std::move(*region));
    }

    if (recordjson::isPresent(object, QStringLiteral("selectedRegionID"))) {
        const auto idText = recordjson::string(object, QStringLiteral("selectedRegionID"), record);
        if (!idText)
            return std::unexpected(idText.error());
        // Assigned before it is tested: text that gives no UUID leaves the field empty, and the
        // test turns that into an error, so a bad identifier is not mistaken for no selection.
        // Whether a region has this identifier is left to isValid().
        preferences.selectedRegionID = recordjson::uuidFromText(*idText);
        if (!preferences.selectedRegionID)
            return std::unexpected(
                WindowRecordError{QStringLiteral("The selected region’s identifier is not a valid UUID.")});
    }
    return preferences;
}

std::expected<WindowManagementPreferences, WindowRecordError>
WindowManagementPreferences::fromJsonData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
            WindowRecordError{QStringLiteral("The window-management preferences are not valid JSON (%1).")
                                  .arg(error.errorString())});
    // Text such as [] is valid JSON and passes the parse check, so the root's kind needs its own
    // test.
    if (!document.isObject())
        return std::unexpected(
            WindowRecordError{QStringLiteral("The window-management preferences are not a JSON object.")});
    return fromJson(document.object());
}

} // namespace talvorn
