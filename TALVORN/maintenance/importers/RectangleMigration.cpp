/*
 * Reads a Rectangle shortcut export, converts each entry to a TALVORN window shortcut and merges
 * the selected ones into the stored settings. load() reads the file and hands its bytes to
 * parse(), which builds one row per action through makeRow(). A malformed document fails as a
 * whole, while an entry that can't be converted stays as a row with its issue. build() then joins
 * the rows with the current settings, and conflicts() and mutations() work on that plan without
 * changing it, so they can be called again for each new selection.
 */
#include "TALVORN/maintenance/importers/RectangleMigration.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Kind = RectangleMigrationError::Kind;
using Row = RectangleMigration::Row;

const QString windowBehaviorKey = QStringLiteral("talvorn.windowBehavior");
const QString windowShortcutsKey = QStringLiteral("talvorn.windowShortcuts");

// Rectangle's modifier bits (the other platform's event flags).
constexpr quint64 shiftFlag = 0x20000;
constexpr quint64 controlFlag = 0x40000;
constexpr quint64 optionFlag = 0x80000;
constexpr quint64 commandFlag = 0x100000;
// Together 0x1E0000. makeRow() refuses an entry with any bit outside this mask.
constexpr quint64 knownFlags = shiftFlag | controlFlag | optionFlag | commandFlag;

// For failures with a fixed message; those that carry another reader's or validator's text go
// through passedOn() instead.
std::unexpected<RectangleMigrationError> fail(Kind kind) {
    return std::unexpected(RectangleMigrationError::of(kind));
}

bool isActionName(const QString& name) {
    // The limit counts UTF-8 bytes, but since only ASCII passes the check below, it amounts to 96
    // characters.
    if (name.isEmpty() || name.toUtf8().size() > 96)
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
               u == '-';
    });
}

bool isVersion(const QString& version) {
    const qsizetype bytes = version.toUtf8().size();
    if (bytes < 1 || bytes > 64)
        return false;
    // Goes by code points, not UTF-16 units, so a character stored as a surrogate pair is
    // classified as a whole. Control and format characters, such as a line break or a zero-width
    // space, are refused.
    for (const char32_t code : version.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return false;
    }
    return true;
}

// A JSON number that is a whole number within the signed 64-bit range.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 5.0 passes and 5.5 doesn't. The bounds lie just inside the 64-bit limit of about 9.223e18,
    // because converting a double beyond it is undefined.
    if (!std::isfinite(number) || std::floor(number) != number || number < -9.2e18 || number > 9.2e18)
        return std::nullopt;
    return qint64(number);
}

// Leaves out the key's display text, so the same key and modifiers match even when the two sides
// label the key differently.
bool sameTrigger(const KeyboardShortcut& a, const KeyboardShortcut& b) {
    return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
}

// An assignment can answer to several triggers; taking any one of them is enough for a clash.
bool takes(const ShortcutAssignment& assignment, const ShortcutTrigger& trigger) {
    const QList<ShortcutTrigger> triggers = assignment.triggers();
    return triggers.contains(trigger);
}

} // namespace

RectangleMigrationError RectangleMigrationError::of(Kind kind) {
    switch (kind) {
    case Kind::invalid:
        return {kind,
                QStringLiteral(
                    "Choose a Rectangle JSON export with a valid bundle ID, version and shortcuts object.")};
    // The message spells out limits that the checks take from byteLimit and mostActions, so a
    // change to either constant has to be repeated here.
    case Kind::tooLarge:
        return {kind, QStringLiteral("The Rectangle export exceeds the 1 MB or 256-action limit.")};
    case Kind::notRegular:
        return {kind, QStringLiteral("Choose a regular JSON file, not a folder, link or special file.")};
    case Kind::selection:
        return {kind,
                QStringLiteral("Select at least one supported shortcut that changes a TALVORN assignment.")};
    case Kind::conflicts:
        return {kind,
                QStringLiteral("Resolve the selected shortcut conflicts or deselect the affected actions.")};
    }
    // Reached by a kind without a case above, which gets an empty message.
    return {kind, QString()};
}

const QHash<QString, WindowArrangement>& RectangleMigration::actionTable() {
    // Built once, on the first call, and shared by all later ones, so references and iterators
    // into it stay valid.
    static const QHash<QString, WindowArrangement> table = [] {
        QHash<QString, WindowArrangement> names;
        const auto add = [&names](const QString& name, const QString& raw) {
            // A raw name that TALVORN doesn't know is left out without an error; makeRow() then
            // reports that action as having no equivalent.
            if (const std::optional<WindowArrangement> arrangement = windowArrangementFromRaw(raw))
                names.insert(name, *arrangement);
        };
        for (const char* same :
             {"leftHalf",    "rightHalf",      "topHalf",        "bottomHalf",  "centerHalf",
              "centerThird", "firstFourth",    "secondFourth",   "thirdFourth", "lastFourth",
              "maximize",    "almostMaximize", "maximizeHeight", "center",      "centerProminently",
              "smaller",     "larger",         "moveLeft",       "moveRight",   "previousDisplay",
              "nextDisplay", "restore"})
            add(QLatin1String(same), QLatin1String(same));
        // Rectangle's name first, TALVORN's raw name second. Several names may lead to one
        // arrangement, as "leftSide" here and "leftHalf" above do; conflicts() catches both being
        // selected.
        const std::pair<const char*, const char*> renamed[] = {
            {"leftSide", "leftHalf"},
            {"rightSide", "rightHalf"},
            {"topSide", "topHalf"},
            {"bottomSide", "bottomHalf"},
            {"centerSection", "centerHalf"},
            {"firstThird", "leftThird"},
            {"lastThird", "rightThird"},
            {"firstTwoThirds", "leftTwoThirds"},
            {"lastTwoThirds", "rightTwoThirds"},
            {"topLeft", "topLeftQuarter"},
            {"topRight", "topRightQuarter"},
            {"bottomLeft", "bottomLeftQuarter"},
            {"bottomRight", "bottomRightQuarter"},
            {"firstThreeFourths", "leftThreeFourths"},
            {"lastThreeFourths", "rightThreeFourths"},
            {"topVerticalThird", "topThird"},
            {"middleVerticalThird", "middleThird"},
            {"bottomVerticalThird", "bottomThird"},
            {"topVerticalTwoThirds", "topTwoThirds"},
            {"bottomVerticalTwoThirds", "bottomTwoThirds"},
            {"moveUp", "moveTop"},
            {"moveDown", "moveBottom"},
        };
        for (const auto& [name, raw] : renamed)
            add(QLatin1String(name), QLatin1String(raw));
        struct Family {
            const char* word;
            QStringList rows;
            QStringList columns;
        };
        const QStringList threeColumns{QStringLiteral("Left"), QStringLiteral("Center"),
                                       QStringLiteral("Right")};
        const QStringList fourColumns{QStringLiteral("Left"), QStringLiteral("CenterLeft"),
                                      QStringLiteral("CenterRight"), QStringLiteral("Right")};
        // The order inside each list matters, because a word's position becomes the row or column
        // number in TALVORN's raw name.
        const Family families[] = {
            {"Sixth", {QStringLiteral("top"), QStringLiteral("bottom")}, threeColumns},
            {"Eighth", {QStringLiteral("top"), QStringLiteral("bottom")}, fourColumns},
            {"Ninth",
             {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")},
             threeColumns},
            {"Sixteenth",
             {QStringLiteral("top"), QStringLiteral("upperMiddle"), QStringLiteral("lowerMiddle"),
              QStringLiteral("bottom")},
             fourColumns},
        };
        // For example, row index 1 and column index 2 of the ninths pair "middleRightNinth" with
        // "gridNinth23". The four families offer 6, 8, 9 and 16 names.
        for (const Family& family : families)
            for (qsizetype row = 0; row < family.rows.size(); ++row)
                for (qsizetype column = 0; column < family.columns.size(); ++column)
                    add(family.rows[row] + family.columns[column] + QLatin1String(family.word),
                        QStringLiteral("grid") + QLatin1String(family.word) + QString::number(row + 1) +
                            QString::number(column + 1));
        return names;
    }();
    return table;
}

std::expected<RectangleMigration, RectangleMigrationError> RectangleMigration::load(const QString& path) {
    if (path.isEmpty())
        return fail(Kind::notRegular);
    // Not following a link in the last component, and never waiting on a pipe or device.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(Kind::notRegular);
    struct stat status {};
    // Checks the opened descriptor rather than the path, so the file examined is the very one that
    // is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(Kind::notRegular);
    }
    if (status.st_size > byteLimit) {
        ::close(fd);
        return fail(Kind::tooLarge);
    }
    // One byte more than allowed: a file that grew after the size check then yields byteLimit + 1
    // bytes, and parse() refuses it instead of reading a cut-off document.
    QByteArray bytes(byteLimit + 1, Qt::Uninitialized);
    ssize_t got = 0;
    // Tries again only when a signal interrupted the call before any data arrived.
    do {
        got = ::read(fd, bytes.data(), size_t(bytes.size()));
    } while (got < 0 && errno == EINTR);
    // Saved before close(), which may overwrite errno.
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    if (got < 0)
        return std::unexpected(
            RectangleMigrationError::passedOn(QString::fromLocal8Bit(std::strerror(readError))));
    bytes.resize(got);
    // Caught here so that an empty file gets the general message on what to choose, not a JSON
    // syntax error.
    if (bytes.isEmpty())
        return fail(Kind::invalid);
    return parse(bytes, QFileInfo(path).fileName());
}

std::expected<RectangleMigration, RectangleMigrationError>
RectangleMigration::parse(const QByteArray& bytes, const QString& fileName) {
    // Needed although load() checks the file's size, since its buffer can hold one byte over the
    // limit.
    if (bytes.size() > byteLimit)
        return fail(Kind::tooLarge);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // All values go into a single arg() call, so a "%2" inside the file name is not taken for a
    // placeholder.
    if (error.error != QJsonParseError::NoError)
        // The reader's own words alone ("unterminated string") name neither the file nor what it should be.
        return std::unexpected(RectangleMigrationError::passedOn(
            QStringLiteral("%1 is not valid JSON (%2 at character %3). Choose the JSON file Rectangle saves with "
                           "Export, an object naming %4 with its shortcuts.")
                .arg(fileName.isEmpty() ? QStringLiteral("This Rectangle export")
                                        : QStringLiteral("“%1”").arg(fileName),
                     error.errorString(), QString::number(error.offset), bundleIdentifier)));
    if (!document.isObject())
        return fail(Kind::invalid);
    const QJsonObject top = document.object();
    const QJsonValue bundle = top.value(QStringLiteral("bundleId"));
    const QJsonValue version = top.value(QStringLiteral("version"));
    const QJsonValue shortcuts = top.value(QStringLiteral("shortcuts"));
    // "defaults" has to be an object although nothing is read from it; its presence is part of
    // recognising an export.
    if (!bundle.isString() || bundle.toString() != bundleIdentifier || !version.isString() ||
        !isVersion(version.toString()) || !shortcuts.isObject() ||
        !top.value(QStringLiteral("defaults")).isObject())
        return fail(Kind::invalid);
    const QJsonObject actions = shortcuts.toObject();
    if (actions.size() > mostActions)
        return fail(Kind::tooLarge);
    QStringList names = actions.keys();
    // One malformed name rejects the whole export, whereas a malformed value only marks its own
    // row.
    if (!std::all_of(names.cbegin(), names.cend(), isActionName))
        return fail(Kind::invalid);
    // Plain code-point order: digits, then upper-case, then lower-case letters.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    RectangleMigration migration;
    migration.version = version.toString();
    for (const QString& name : names)
        migration.rows.append(makeRow(name, actions));
    return migration;
}

// Each check that fails returns the row early with its issue. The action is set as soon as the
// name is known, the shortcut only at the very end, so a row with an issue may have an action but
// never a shortcut.
Row RectangleMigration::makeRow(const QString& name, const QJsonObject& shortcuts) {
    Row row;
    row.id = name;
    const auto found = actionTable().constFind(name);
    if (found == actionTable().cend()) {
        row.issue = QStringLiteral("No supported TALVORN equivalent.");
        return row;
    }
    row.action = *found;
    const QJsonValue value = shortcuts.value(name);
    // An entry that isn't an object yields neither number and ends up with the "Invalid" issue
    // below, as does a missing or fractional one.
    const std::optional<qint64> keyCode =
        value.isObject() ? wholeNumber(value.toObject().value(QStringLiteral("keyCode"))) : std::nullopt;
    const std::optional<qint64> flags =
        value.isObject() ? wholeNumber(value.toObject().value(QStringLiteral("modifierFlags")))
                         : std::nullopt;
    // Negative flags have to be out before the cast to quint64 below, which would turn them into a
    // huge value.
    if (!keyCode || !flags || *flags < 0) {
        row.issue = QStringLiteral("Invalid key code or modifier flags.");
        return row;
    }
    // Tested before the range check, which would otherwise report an unassigned action as
    // unsupported.
    if (*keyCode == -1) {
        row.issue = QStringLiteral("Unassigned in Rectangle; kept unchanged in TALVORN.");
        return row;
    }
    // Unknown bits are refused, not dropped, since dropping them would import a different
    // shortcut. 0x120000 (command and shift) passes; 0x120100 leaves 0x100 outside the mask and
    // doesn't.
    if (*keyCode < 0 || *keyCode > 127 || (quint64(*flags) & ~knownFlags) != 0) {
        row.issue = QStringLiteral("Unsupported key code or modifier flags.");
        return row;
    }
    // Translated bit by bit because the two sides number their modifiers separately: 0x140000
    // becomes command and control.
    quint64 modifiers = 0;
    if (*flags & commandFlag)
        modifiers |= ShortcutModifiers::command;
    if (*flags & optionFlag)
        modifiers |= ShortcutModifiers::option;
    if (*flags & controlFlag)
        modifiers |= ShortcutModifiers::control;
    if (*flags & shiftFlag)
        modifiers |= ShortcutModifiers::shift;
    // The key code is the key's position and stays; keys without a symbol or name show their code.
    const KeyboardShortcut converted = portable::normalized(KeyboardShortcut{
        quint32(*keyCode), QStringLiteral("Key ") + QString::number(*keyCode), ShortcutModifiers(modifiers)});
    if (!converted.isValid()) {
        row.issue = QStringLiteral("TALVORN requires Ctrl, Alt or Super.");
        return row;
    }
    row.shortcut = converted;
    return row;
}

std::expected<RectangleMigrationPlan, RectangleMigrationError>
RectangleMigrationPlan::build(RectangleMigration document, ConfigurationMutation::List baseline) {
    QStringList keys;
    for (const ConfigurationMutation& value : baseline)
        keys.append(value.key);
    std::sort(keys.begin(), keys.end());
    // The baseline must hold exactly these two settings, in either order. A missing, extra or
    // repeated key makes the sorted lists differ. The literal list has to stay in sorted order for
    // this to work.
    if (keys != QStringList{windowBehaviorKey, windowShortcutsKey})
        return std::unexpected(
            RectangleMigrationError::passedOn(ConfigurationTransferError::invalid().message));
    if (auto accepted = ConfigurationMutation::validateChanges(baseline); !accepted)
        return std::unexpected(RectangleMigrationError::passedOn(accepted.error().message));
    RectangleMigrationPlan plan;
    // The defaults stand when the shortcuts setting has no stored value; the loop then skips that
    // entry.
    plan.current = defaultWindowShortcuts();
    for (const ConfigurationMutation& value : baseline) {
        const QByteArray* data = value.value ? std::get_if<QByteArray>(&value.value->payload) : nullptr;
        if (!data)
            continue;
        if (value.key == windowShortcutsKey) {
            const auto shortcuts = windowShortcutsFromData(*data);
            // Falling back to the defaults here would lose shortcuts, because mutations() writes
            // the whole map back over the stored one.
            if (!shortcuts)
                return std::unexpected(
                    RectangleMigrationError::passedOn(ConfigurationTransferError::undecodable().message));
            plan.current = *shortcuts;
        } else {
            const auto preferences = WindowManagementPreferences::fromJsonData(*data);
            if (!preferences)
                return std::unexpected(RectangleMigrationError::passedOn(preferences.error().message));
            // Saved regions are never changed by the import. Their shortcuts are collected only so
            // that conflicts() can find them, with the prefix telling them apart from arrangements
            // in its text.
            for (const SavedWindowRegion& region : preferences->regions)
                if (region.shortcut)
                    plan.regions.append(ShortcutAssignment{QStringLiteral("Region: ") + region.name,
                                                           *region.shortcut, false});
        }
    }
    plan.document = std::move(document);
    // Moved only after the loop, which reads through pointers into the baseline's own values.
    plan.baseline = std::move(baseline);
    return plan;
}

// Ids that are unknown or unsupported drop out silently; mutations() notices by comparing counts.
// Callers dereference the action and shortcut of each returned row, so isSupported() has to
// guarantee both.
QList<Row> RectangleMigrationPlan::selectedRows(const QSet<QString>& selected) const {
    QList<Row> rows;
    for (const Row& row : document.rows)
        if (row.isSupported() && selected.contains(row.id))
            rows.append(row);
    return rows;
}

QMap<QString, QString> RectangleMigrationPlan::conflicts(const QSet<QString>& selected,
                                                         const QList<ShortcutAssignment>& peers) const {
    const QList<Row> rows = selectedRows(selected);
    // Arrangements that a selected row reassigns give up their current shortcut, so it can't
    // clash. If the import gives the right half's present keys to the left half, that is a
    // conflict only while the right half keeps them.
    QSet<WindowArrangement> replaced;
    for (const Row& row : rows)
        replaced.insert(*row.action);
    QList<ShortcutAssignment> others;
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        if (!replaced.contains(it.key()))
            others.append(ShortcutAssignment{arrangementTitle(it.key()), it.value(), false});
    others += regions;
    others += peers;

    QMap<QString, QString> found;
    for (const Row& row : rows) {
        QStringList names;
        // Two rows clash over the same keys, or over the same arrangement, which can store just
        // one shortcut. Both rows then name each other.
        for (const Row& other : rows)
            if (other.id != row.id &&
                (other.action == row.action || sameTrigger(*other.shortcut, *row.shortcut)))
                names.append(other.id);
        for (const ShortcutAssignment& assignment : others)
            if (takes(assignment, row.shortcut->trigger()))
                names.append(assignment.owner);
        if (names.isEmpty())
            continue;
        // Sorted so that the text doesn't depend on the order in which the clashes were found.
        std::sort(names.begin(), names.end());
        found.insert(row.id, QStringLiteral("Conflicts with ") + names.join(QStringLiteral(", ")));
    }
    return found;
}

std::expected<ConfigurationMutation::List, RectangleMigrationError>
RectangleMigrationPlan::mutations(const QSet<QString>& selected,
                                  const QList<ShortcutAssignment>& peers) const {
    const QList<Row> rows = selectedRows(selected);
    // Refuses a selection containing any unusable id: two ids of which one is unsupported give one
    // row against two.
    if (rows.isEmpty() || rows.size() != selected.size())
        return fail(Kind::selection);
    // Checked again here with the given peers, so a caller that skipped conflicts() can't get
    // clashing shortcuts written.
    if (!conflicts(selected, peers).isEmpty())
        return fail(Kind::conflicts);
    // Starts from the current map, so arrangements that aren't selected keep their shortcuts.
    QMap<WindowArrangement, KeyboardShortcut> next = current;
    bool changes = false;
    for (const Row& row : rows) {
        const auto held = current.constFind(*row.action);
        // An arrangement with no shortcut so far counts as a change; the same keys under another
        // display text don't.
        if (held == current.cend() || !sameTrigger(*held, *row.shortcut))
            changes = true;
        next.insert(*row.action, *row.shortcut);
    }
    if (!changes)
        return fail(Kind::selection);
    // The window behavior entry goes back exactly as it came in; only the shortcuts value is
    // replaced.
    ConfigurationMutation::List result = baseline;
    for (ConfigurationMutation& value : result)
        if (value.key == windowShortcutsKey)
            value.value = ConfigurationValue{windowShortcutsData(next)};
    // build() validated the baseline with the old shortcuts, so the new value needs its own check.
    if (auto accepted = ConfigurationMutation::validateChanges(result); !accepted)
        return std::unexpected(RectangleMigrationError::passedOn(accepted.error().message));
    return result;
}

} // namespace talvorn
