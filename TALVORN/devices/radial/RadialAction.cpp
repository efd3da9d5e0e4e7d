/*
 * Describes one step of a radial slice as a title and a symbol, stores it as JSON, reads it back
 * and hashes it. The index of the variant's alternative ties these together: it is the step's
 * Kind, and it picks the entry in both tables below, so Kind, the variant and the tables must keep
 * one order. toJson() and fromJson() take their case names and payload keys from the same two
 * helpers, which keeps writing and reading in agreement. Decoding reports a problem as a returned
 * RadialDecodeError with a sentence in it and stops at the first one.
 */
#include "TALVORN/devices/radial/RadialAction.h"

#include <QFileInfo>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <array>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

// Position n names the Kind of value n. These texts are also the keys of stored steps, so renaming
// one makes steps saved under the old name unreadable.
constexpr std::array kindNames{"openApp"_L1, "openFile"_L1, "openURL"_L1, "keys"_L1, "typeText"_L1,
                               "shortcut"_L1, "shell"_L1, "appleScript"_L1, "talvorn"_L1, "delay"_L1};
// The ninth entry, for talvorn, only holds the place so that delay stays at index 9; symbol()
// returns the command's own symbol before reaching the table.
constexpr std::array kindSymbols{"app"_L1, "folder"_L1, "globe"_L1, "keyboard"_L1, "text.cursor"_L1,
                                 "square.stack.3d.up"_L1, "terminal"_L1, "applescript"_L1, ""_L1, "hourglass"_L1};
// Stops the build when an alternative is added without a name. It compares counts, not order, so
// the order has to be kept by hand.
static_assert(kindNames.size() == std::variant_size_v<decltype(RadialAction::value)>);

// Counted in user-perceived characters, not in UTF-16 units.
constexpr int typedTextShown = 24;

QLatin1StringView payloadKey(RadialAction::Kind kind) {
    switch (kind) {
    case RadialAction::Kind::openApp:
    case RadialAction::Kind::openFile:
        return "path"_L1;
    case RadialAction::Kind::shortcut:
        return "name"_L1;
    default:
        return "_0"_L1;
    }
}

// The first `count` user-perceived characters, and whether the text has more.
std::pair<QString, bool> leadingCharacters(const QString& text, int count) {
    // Cutting at grapheme boundaries keeps an emoji or a letter with combining marks whole, where
    // a plain left(24) could split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    // toNextBoundary() gives -1 once the text has run out, which leaves `seen` below `count`.
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    // After running out, the finder's position no longer points into the text, so the whole length
    // is taken. With a count of 24, a text of exactly 24 characters ends at its own size and
    // reports no more; one of 25 is cut after the 24th and reports more.
    const qsizetype end = seen < count ? text.size() : finder.position();
    return {text.left(end), end < text.size()};
}

// For a delay whose payload is a text this reads: The step “delay” holds no number under “_0”.
RadialDecodeError payloadError(RadialAction::Kind kind, const QString& expected) {
    return {u"The step “%1” holds no %2 under “%3”."_s.arg(RadialAction::kindName(kind), expected, payloadKey(kind))};
}

std::expected<QString, RadialDecodeError> stringPayload(RadialAction::Kind kind, const QJsonObject& payload) {
    // A missing key gives an undefined value, which is no string either, so absent and mistyped
    // payloads end in the same error. An empty string is accepted.
    const QJsonValue value = payload.value(payloadKey(kind));
    if (!value.isString())
        return std::unexpected(payloadError(kind, u"text"_s));
    return value.toString();
}

} // namespace

QString RadialAction::desktopIdOf(const QString& entry) {
    QString id = QFileInfo(entry).fileName();
    // Only this one suffix is cut. Ids often contain dots themselves, and dropping whatever
    // follows the last dot would turn org.gnome.Nautilus into org.gnome.
    if (id.endsWith(u".desktop"_s))
        id.chop(qsizetype(std::char_traits<char>::length(".desktop")));
    return id;
}

QString RadialAction::kindName(Kind kind) {
    return kindNames[static_cast<std::size_t>(kind)];
}

QString RadialAction::title(const QLocale& locale) const {
    switch (kind()) {
    case Kind::openApp:
        return u"Open "_s + QFileInfo(std::get<OpenApp>(value).path).completeBaseName();
    case Kind::openFile:
        return u"Open "_s + QFileInfo(std::get<OpenFile>(value).path).fileName();
    case Kind::openURL: {
        const QString& address = std::get<OpenURL>(value).address;
        const QUrl url(address);
        // An address without a scheme parses as a bare path with no host, so the text itself is
        // shown instead.
        return u"Open "_s + (url.isValid() && !url.host().isEmpty() ? url.host() : address);
    }
    case Kind::keys:
        return u"Press "_s + std::get<Keys>(value).shortcut.displayText();
    case Kind::typeText: {
        const auto [shown, more] = leadingCharacters(std::get<TypeText>(value).text, typedTextShown);
        return u"Type “"_s + shown + (more ? u"…"_s : QString()) + u"”"_s;
    }
    case Kind::shortcut:
        return u"Run Shortcut “"_s + std::get<Shortcut>(value).name + u"”"_s;
    case Kind::shell:
        return u"Run Shell Command"_s;
    case Kind::appleScript:
        return u"Run AppleScript"_s;
    case Kind::talvorn:
        return radialCommandTitle(std::get<Talvorn>(value).command);
    case Kind::delay:
        return u"Wait "_s + locale.toString(std::get<Delay>(value).seconds) + u" s"_s;
    }
    return {};
}

QString RadialAction::symbol() const {
    if (const auto* command = std::get_if<Talvorn>(&value))
        return radialCommandSymbol(command->command);
    return kindSymbols[value.index()];
}

QJsonObject RadialAction::toJson() const {
    // The last branch is left for Delay. A new alternative without a `seconds` member fails to
    // compile here, so it cannot be stored as something else by accident.
    const QJsonValue payload = std::visit(
        [](const auto& step) -> QJsonValue {
            using Step = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<Step, OpenApp> || std::is_same_v<Step, OpenFile>)
                return step.path;
            else if constexpr (std::is_same_v<Step, OpenURL>)
                return step.address;
            else if constexpr (std::is_same_v<Step, Keys>)
                return step.shortcut.toJson();
            else if constexpr (std::is_same_v<Step, TypeText>)
                return step.text;
            else if constexpr (std::is_same_v<Step, Shortcut>)
                return step.name;
            else if constexpr (std::is_same_v<Step, Shell>)
                return step.commandLine;
            else if constexpr (std::is_same_v<Step, AppleScript>)
                return step.source;
            else if constexpr (std::is_same_v<Step, Talvorn>)
                return radialCommandRawValue(step.command);
            else
                return step.seconds;
        },
        value);
    // A pause of half a second becomes {"delay": {"_0": 0.5}}.
    return QJsonObject{{kindName(kind()), QJsonObject{{payloadKey(kind()), payload}}}};
}

std::expected<RadialAction, RadialDecodeError> RadialAction::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(RadialDecodeError{u"A step is not an object."_s});
    const QJsonObject object = json.toObject();
    std::optional<Kind> found;
    int caseKeys = 0;
    // The loop goes on after a match so that a second case is noticed: an object with both "keys"
    // and "delay" counts 2 and is refused, while "delay" beside an unknown key counts 1 and
    // passes.
    for (std::size_t index = 0; index < kindNames.size(); ++index)
        if (object.contains(kindNames[index])) {
            found = static_cast<Kind>(index);
            ++caseKeys;
        }
    if (caseKeys != 1)
        return std::unexpected(RadialDecodeError{u"Invalid number of keys found, expected one."_s});
    // A count of exactly one means `found` was set.
    const Kind kind = *found;
    const QJsonValue payloadValue = object.value(kindName(kind));
    if (!payloadValue.isObject())
        return std::unexpected(payloadError(kind, u"object"_s));
    const QJsonObject payload = payloadValue.toObject();

    switch (kind) {
    case Kind::keys: {
        // The shortcut checks its own payload; its message is passed on unchanged.
        auto shortcut = KeyboardShortcut::fromJson(payload.value(payloadKey(kind)));
        if (!shortcut)
            return std::unexpected(RadialDecodeError{shortcut.error().message});
        return RadialAction{Keys{*shortcut}};
    }
    case Kind::talvorn: {
        const auto raw = stringPayload(kind, payload);
        if (!raw)
            return std::unexpected(raw.error());
        const auto command = radialCommandFromRawValue(*raw);
        if (!command)
            return std::unexpected(RadialDecodeError{u"“%1” names no built-in command."_s.arg(*raw)});
        return RadialAction{Talvorn{*command}};
    }
    case Kind::delay: {
        const QJsonValue seconds = payload.value(payloadKey(kind));
        // Any number is kept as written, also a negative one or one above 10, so storing it again
        // changes nothing; RadialActionRunner::delayFor() bounds it when the step runs.
        if (!seconds.isDouble())
            return std::unexpected(payloadError(kind, u"number"_s));
        return RadialAction{Delay{seconds.toDouble()}};
    }
    // The remaining kinds all hold one text and share the check that follows.
    default:
        break;
    }
    const auto text = stringPayload(kind, payload);
    if (!text)
        return std::unexpected(text.error());
    switch (kind) {
    case Kind::openApp:
        return RadialAction{OpenApp{*text}};
    case Kind::openFile:
        return RadialAction{OpenFile{*text}};
    case Kind::openURL:
        return RadialAction{OpenURL{*text}};
    case Kind::typeText:
        return RadialAction{TypeText{*text}};
    case Kind::shortcut:
        return RadialAction{Shortcut{*text}};
    case Kind::shell:
        return RadialAction{Shell{*text}};
    // Only appleScript arrives here, as keys, talvorn and delay have returned above. A new kind
    // with a text payload needs its own case, or it would be read as AppleScript.
    default:
        return RadialAction{AppleScript{*text}};
    }
}

size_t qHash(const RadialAction& action, size_t seed) noexcept {
    // The global functions are named with `::` because this namespace's own qHash hides them, and
    // a plain double brings no namespace through which they would be found.
    const size_t payload = std::visit(
        [](const auto& step) -> size_t {
            using Step = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<Step, RadialAction::Keys>)
                return qHash(step.shortcut);
            else if constexpr (std::is_same_v<Step, RadialAction::Talvorn>)
                return qHash(step.command);
            else if constexpr (std::is_same_v<Step, RadialAction::Delay>)
                return ::qHash(step.seconds);
            else if constexpr (std::is_same_v<Step, RadialAction::OpenApp> || std::is_same_v<Step, RadialAction::OpenFile>)
                return ::qHash(step.path);
            else if constexpr (std::is_same_v<Step, RadialAction::OpenURL>)
                return ::qHash(step.address);
            else if constexpr (std::is_same_v<Step, RadialAction::TypeText>)
                return ::qHash(step.text);
            else if constexpr (std::is_same_v<Step, RadialAction::Shortcut>)
                return ::qHash(step.name);
            else if constexpr (std::is_same_v<Step, RadialAction::Shell>)
                return ::qHash(step.commandLine);
            else
                return ::qHash(step.source);
        },
        action.value);
    // The index is mixed in so that an openApp and an openFile step with the same path, which are
    // unequal, don't get the same hash by design.
    return qHashMulti(seed, action.value.index(), payload);
}

} // namespace talvorn
