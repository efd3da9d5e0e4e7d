/*
 * Checks, ranks and serialises the switcher's settings. Reading and validating are separate steps:
 * fromJson checks that values are present and of the right kind, while the limits on identifiers
 * and shortcuts are checked by isValid, so a record can parse and still be invalid. Choosing
 * previews also takes two steps: allowsPreview judges one window by the settings, and
 * previewTargets ranks those that pass by their distance from the selected window.
 */
#include "TALVORN/windows/switcher/SwitcherPreferences.h"

#include "TALVORN/shortcuts/TextLength.h"
#include "TALVORN/vocabulary/RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace talvorn {

namespace {

const QString record = QStringLiteral("switcher preferences");

constexpr quint32 escapeKey = 53;
constexpr quint32 returnKey = 36;
constexpr quint32 keypadEnterKey = 76;

// The length is asked for with a bound of 256, one past the limit, so that a count stopping at the
// bound still tells an overlong identifier from a valid one of 255.
bool identifiersAreValid(const QSet<QString>& identifiers) {
    if (identifiers.size() > SwitcherPreferences::identifierLimit)
        return false;
    return std::ranges::all_of(identifiers, [](const QString& identifier) {
        const int length = userPerceivedLength(identifier, SwitcherPreferences::identifierLength + 1);
        return length >= 1 && length <= SwitcherPreferences::identifierLength;
    });
}

// QSet iterates in no fixed order, so without the sort the same settings could be written
// differently from one run to the next.
QJsonArray sortedArray(const QSet<QString>& values) {
    QStringList list(values.cbegin(), values.cend());
    list.sort();
    return QJsonArray::fromStringList(list);
}

// One element that is not text fails the whole array. Repeated identifiers merge into one, so the
// later limit of 256 counts distinct ones, and an empty string passes here to be refused by
// isValid.
std::expected<QSet<QString>, WindowRecordError> stringSet(const QJsonArray& array, const QString& key) {
    QSet<QString> values;
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return std::unexpected(
                WindowRecordError{QStringLiteral("The %1 hold something other than text in “%2”.").arg(record, key)});
        values.insert(value.toString());
    }
    return values;
}

} // namespace

KeyboardShortcut SwitcherPreferences::defaultShortcut() {
    return KeyboardShortcut{48, QStringLiteral("⇥"), ShortcutModifiers(ShortcutModifiers::option)};
}

SwitcherOptions SwitcherPreferences::options() const {
    return advanced.value_or(SwitcherOptions{});
}

bool SwitcherPreferences::obeysShortcutRule(const KeyboardShortcut& shortcut) {
    if (shortcut.keyCode > 127 || shortcut.keyCode == escapeKey || shortcut.keyCode == returnKey ||
        shortcut.keyCode == keypadEnterKey)
        return false;
    // The bound of 33 is one past the longest label allowed, as with the identifiers.
    const int label = userPerceivedLength(shortcut.keyLabel, 33);
    if (label < 1 || label > 32)
        return false;
    const quint64 modifiers = shortcut.modifiers.rawValue;
    // The range 1 to 7 means at least one of the three lowest bits and no higher one: 0 (no
    // modifier) and 8 or 9 (a fourth bit, alone or combined) all fail.
    return modifiers != 0 && modifiers <= 7;
}

bool SwitcherPreferences::isValid() const {
    if (!identifiersAreValid(excludedBundleIDs))
        return false;
    if (previewExcludedBundleIDs && !identifiersAreValid(*previewExcludedBundleIDs))
        return false;
    if (shortcut && !obeysShortcutRule(*shortcut))
        return false;
    if (advanced && advanced->currentAppShortcut && !obeysShortcutRule(*advanced->currentAppShortcut))
        return false;
    return true;
}

bool SwitcherPreferences::allowsPreview(const SwitcherWindow& window) const {
    if (!showsPreviews)
        return false;
    // Without stored options the presentation is not looked at, so showsPreviews and the checks
    // below decide alone.
    if (advanced && advanced->presentation != SwitcherPresentation::thumbnails)
        return false;
    if ((!includeMinimized && window.isMinimized) || (!includeHidden && window.isHidden))
        return false;
    if (excludedBundleIDs.contains(window.bundleID))
        return false;
    if (previewExcludedBundleIDs && previewExcludedBundleIDs->contains(window.bundleID))
        return false;
    // A minimised window gets this far when includeMinimized is on. It is listed then, but still
    // has no preview.
    return !window.isMinimized && window.windowID.has_value();
}

QList<SwitcherWindow> SwitcherPreferences::previewTargets(const QList<SwitcherWindow>& windows,
                                                          const std::optional<QUuid>& selected) const {
    // The anchor is a position in the full list, not among the candidates, so distances also hold
    // when the selected window may not be previewed itself. A selection that is no longer in the
    // list falls back to the first window.
    qsizetype anchor = 0;
    if (selected) {
        const auto found = std::ranges::find_if(windows, [&](const SwitcherWindow& w) { return w.id == *selected; });
        if (found != windows.cend())
            anchor = found - windows.cbegin();
    }
    QList<qsizetype> candidates;
    for (qsizetype position = 0; position < windows.size(); ++position) {
        if (allowsPreview(windows[position]))
            candidates.append(position);
    }
    // With five allowed windows and the anchor at 2, the distances are 2, 1, 0, 1, 2 and the order
    // becomes 2, 1, 3, 0, 4.
    std::ranges::stable_sort(candidates, [anchor](qsizetype a, qsizetype b) {
        const qsizetype da = std::abs(a - anchor);
        const qsizetype db = std::abs(b - anchor);
        return da != db ? da < db : a < b;
    });
    QList<SwitcherWindow> targets;
    for (qsizetype i = 0; i < std::min(candidates.size(), previewTargetLimit); ++i)
        targets.append(windows[candidates[i]]);
    return targets;
}

QJsonObject SwitcherPreferences::toJson() const {
    QJsonObject object{
        {QStringLiteral("includeMinimized"), includeMinimized},
        {QStringLiteral("includeHidden"), includeHidden},
        {QStringLiteral("showsPreviews"), showsPreviews},
        {QStringLiteral("excludedBundleIDs"), sortedArray(excludedBundleIDs)},
    };
    // A missing key is how an absent optional is stored. Writing an empty value instead would read
    // back as something different.
    if (shortcut)
        object.insert(QStringLiteral("shortcut"), shortcut->toJson());
    if (previewExcludedBundleIDs)
        object.insert(QStringLiteral("previewExcludedBundleIDs"), sortedArray(*previewExcludedBundleIDs));
    if (advanced)
        object.insert(QStringLiteral("advanced"), advanced->toJson());
    return object;
}

QByteArray SwitcherPreferences::encoded() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::expected<SwitcherPreferences, WindowRecordError> SwitcherPreferences::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(WindowRecordError{QStringLiteral("The switcher preferences are not a JSON object.")});
    const QJsonObject object = value.toObject();
    SwitcherPreferences preferences;

    // A new SwitcherPreferences starts with the default shortcut. Without the reset, a record
    // saved with no shortcut would come back with Alt+Tab.
    preferences.shortcut.reset();
    if (recordjson::isPresent(object, QStringLiteral("shortcut"))) {
        const auto shortcut = KeyboardShortcut::fromJson(object.value(QStringLiteral("shortcut")));
        if (!shortcut)
            return std::unexpected(WindowRecordError{shortcut.error().message});
        preferences.shortcut = *shortcut;
    }
    const std::pair<const char*, bool*> flags[] = {
        {"includeMinimized", &preferences.includeMinimized},
        {"includeHidden", &preferences.includeHidden},
        {"showsPreviews", &preferences.showsPreviews},
    };
    // Each flag must be present and boolean, and the first one that is not ends the read with its
    // error.
    for (const auto& [key, field] : flags) {
        const auto flag = recordjson::boolean(object, QString::fromLatin1(key), record);
        if (!flag)
            return std::unexpected(flag.error());
        *field = *flag;
    }
    const auto excluded = recordjson::array(object, QStringLiteral("excludedBundleIDs"), record);
    if (!excluded)
        return std::unexpected(excluded.error());
    auto excludedSet = stringSet(*excluded, QStringLiteral("excludedBundleIDs"));
    if (!excludedSet)
        return std::unexpected(excludedSet.error());
    preferences.excludedBundleIDs = std::move(*excludedSet);

    // An absent key leaves the optional empty, while a present empty array gives an empty set.
    // Both allow the same previews, yet the two records compare unequal.
    if (recordjson::isPresent(object, QStringLiteral("previewExcludedBundleIDs"))) {
        const auto hidden = recordjson::array(object, QStringLiteral("previewExcludedBundleIDs"), record);
        if (!hidden)
            return std::unexpected(hidden.error());
        auto hiddenSet = stringSet(*hidden, QStringLiteral("previewExcludedBundleIDs"));
        if (!hiddenSet)
            return std::unexpected(hiddenSet.error());
        preferences.previewExcludedBundleIDs = std::move(*hiddenSet);
    }
    if (recordjson::isPresent(object, QStringLiteral("advanced"))) {
        auto advanced = SwitcherOptions::fromJson(object.value(QStringLiteral("advanced")));
        if (!advanced)
            return std::unexpected(advanced.error());
        preferences.advanced = std::move(*advanced);
    }
    return preferences;
}

} // namespace talvorn
