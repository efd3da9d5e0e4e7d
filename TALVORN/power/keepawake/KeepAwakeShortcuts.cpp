/*
 * Reads, writes and validates the pair of optional keep-awake shortcuts. Decoding and validity are
 * separate steps: fromJson does not call isValid, so a caller must do so before using what was
 * read.
 */
#include "TALVORN/power/keepawake/KeepAwakeShortcuts.h"

#include "TALVORN/power/keepawake/PowerJson.h"

namespace talvorn {
namespace {

// There are three outcomes: a missing key succeeds with no shortcut, a readable one succeeds with
// it, and an unreadable one is an error carrying the shortcut's own message.
std::expected<std::optional<KeyboardShortcut>, PowerRecordError> readShortcut(const QJsonObject& object,
                                                                              const QString& key) {
    if (!powerjson::isPresent(object, key))
        return std::optional<KeyboardShortcut>();
    auto shortcut = KeyboardShortcut::fromJson(object.value(key));
    if (!shortcut)
        return std::unexpected(PowerRecordError{shortcut.error().message});
    return std::optional<KeyboardShortcut>(*shortcut);
}

} // namespace

bool KeepAwakeShortcuts::isValid() const {
    // An unset shortcut passes, so a pair with neither set is valid.
    return (!toggle || toggle->isValid()) && (!endAll || endAll->isValid());
}

QJsonObject KeepAwakeShortcuts::toJson() const {
    QJsonObject object;
    if (toggle)
        object.insert(QStringLiteral("toggle"), toggle->toJson());
    if (endAll)
        object.insert(QStringLiteral("endAll"), endAll->toJson());
    return object;
}

std::expected<KeepAwakeShortcuts, PowerRecordError> KeepAwakeShortcuts::fromJson(const QJsonObject& object) {
    auto toggle = readShortcut(object, QStringLiteral("toggle"));
    if (!toggle)
        return std::unexpected(toggle.error());
    auto endAll = readShortcut(object, QStringLiteral("endAll"));
    if (!endAll)
        return std::unexpected(endAll.error());
    return KeepAwakeShortcuts{*toggle, *endAll};
}

} // namespace talvorn
