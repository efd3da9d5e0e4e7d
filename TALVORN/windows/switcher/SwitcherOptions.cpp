/*
 * Turns the switcher's options into a JSON object and back. Enum settings travel as text and flags
 * as booleans, under the same keys in both directions, so a key renamed in toJson must be renamed
 * in fromJson too. Reading fills a fresh SwitcherOptions and stops at the first value that fails,
 * so a caller gets either a complete set of options or one error, never a half-read mix.
 */
#include "TALVORN/windows/switcher/SwitcherOptions.h"

#include "TALVORN/vocabulary/RecordJson.h"

namespace talvorn {

namespace {

const QString record = QStringLiteral("switcher options");

// Reads one enum setting in two steps that fail differently: an error from recordjson::string is
// passed on as it is, while text for which the parser answers none becomes a message quoting both
// the text and its key.
template <typename E>
std::expected<E, WindowRecordError> choice(const QJsonObject& object, const QString& key,
                                           std::optional<E> (*parse)(const QString&)) {
    const auto text = recordjson::string(object, key, record);
    if (!text)
        return std::unexpected(text.error());
    if (const std::optional<E> value = parse(*text))
        return *value;
    return std::unexpected(WindowRecordError{
        QStringLiteral("The %1 hold “%2” for “%3”, which is not one of its choices.").arg(record, *text, key)});
}

} // namespace

QJsonObject SwitcherOptions::toJson() const {
    QJsonObject object{
        {QStringLiteral("order"), toString(order)},
        {QStringLiteral("appScope"), toString(appScope)},
        {QStringLiteral("screenScope"), toString(screenScope)},
        {QStringLiteral("presentation"), toString(presentation)},
        {QStringLiteral("confirmation"), toString(confirmation)},
        {QStringLiteral("oneWindowPerApplication"), oneWindowPerApplication},
        {QStringLiteral("minimizedAtEnd"), minimizedAtEnd},
        {QStringLiteral("onScreenOnly"), onScreenOnly},
        {QStringLiteral("includeFullScreen"), includeFullScreen},
        {QStringLiteral("includeDialogs"), includeDialogs},
    };
    // An unset shortcut leaves its key out instead of writing a null; fromJson takes the missing
    // key as unset.
    if (currentAppShortcut)
        object.insert(QStringLiteral("currentAppShortcut"), currentAppShortcut->toJson());
    return object;
}

std::expected<SwitcherOptions, WindowRecordError> SwitcherOptions::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(WindowRecordError{QStringLiteral("The switcher options are not a JSON object.")});
    const QJsonObject object = value.toObject();
    SwitcherOptions options;
    const auto order = choice<SwitcherOrder>(object, QStringLiteral("order"), &switcherOrderFromString);
    if (!order)
        return std::unexpected(order.error());
    const auto appScope = choice<SwitcherAppScope>(object, QStringLiteral("appScope"), &switcherAppScopeFromString);
    if (!appScope)
        return std::unexpected(appScope.error());
    const auto screenScope =
        choice<SwitcherScreenScope>(object, QStringLiteral("screenScope"), &switcherScreenScopeFromString);
    if (!screenScope)
        return std::unexpected(screenScope.error());
    const auto presentation =
        choice<SwitcherPresentation>(object, QStringLiteral("presentation"), &switcherPresentationFromString);
    if (!presentation)
        return std::unexpected(presentation.error());
    const auto confirmation =
        choice<SwitcherConfirmation>(object, QStringLiteral("confirmation"), &switcherConfirmationFromString);
    if (!confirmation)
        return std::unexpected(confirmation.error());
    options.order = *order;
    options.appScope = *appScope;
    options.screenScope = *screenScope;
    options.presentation = *presentation;
    options.confirmation = *confirmation;

    // Pairs each key with the address of the field it fills, so one loop can read the flags. The
    // pointers lead into the local `options`, which must therefore stay in place until the loop
    // ends. A new flag needs a row here and one in toJson.
    const std::pair<const char*, bool*> flags[] = {
        {"oneWindowPerApplication", &options.oneWindowPerApplication},
        {"minimizedAtEnd", &options.minimizedAtEnd},
        {"onScreenOnly", &options.onScreenOnly},
        {"includeFullScreen", &options.includeFullScreen},
        {"includeDialogs", &options.includeDialogs},
    };
    for (const auto& [key, field] : flags) {
        const auto flag = recordjson::boolean(object, QString::fromLatin1(key), record);
        if (!flag)
            return std::unexpected(flag.error());
        *field = *flag;
    }
    if (recordjson::isPresent(object, QStringLiteral("currentAppShortcut"))) {
        const auto shortcut = KeyboardShortcut::fromJson(object.value(QStringLiteral("currentAppShortcut")));
        // A shortcut that is present but unreadable fails the whole read instead of being dropped.
        // Just the message of its error is carried over into the WindowRecordError.
        if (!shortcut)
            return std::unexpected(WindowRecordError{shortcut.error().message});
        options.currentAppShortcut = *shortcut;
    }
    return options;
}

} // namespace talvorn
