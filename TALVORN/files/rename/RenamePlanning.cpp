/*
 * Works out new file names from the user's options, and turns options, file identities and planned
 * entries into JSON and back. `proposedName` takes a file's place in the batch, checks the
 * options, builds the name piece by piece and passes the result to `isValidRenameName`. Decoding
 * checks only that the needed keys are there with the right types; ranges are left to `isValid`
 * and `isUsable`, so a decoded value can still be refused by them. Options are read with Qt's JSON
 * classes, while identities and entries use `ExactJson` to keep 64-bit numbers exact. Nothing here
 * touches a file.
 */
#include "TALVORN/files/rename/RenamePlanning.h"

#include "TALVORN/output/ExactJson.h"
#include "TALVORN/output/StoredChoice.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace talvorn::files {

namespace {

// The stored date counts from 2001-01-01 00:00:00 UTC, as the options' JSON has always kept it.
constexpr qint64 referenceEpochSeconds = 978307200;
// Both bounds are inclusive and count from 1970, unlike the stored date, so the reference offset
// must be added before comparing.
constexpr qint64 firstSecond = -62135596800;  // 0001-01-01 00:00:00 UTC
constexpr qint64 lastSecond = 253402300799;   // 9999-12-31 23:59:59 UTC
constexpr qsizetype maxTextBytes = 255;

// Counts UTF-8 bytes, not characters: 127 letters "é" take 254 bytes and fit, 128 take 256 and do
// not.
bool fitsText(const QString& text) { return text.toUtf8().size() <= maxTextBytes; }

// A JSON string as the encoder writes it, quotes and escapes included.
QByteArray jsonString(const QString& text) {
    // Qt writes JSON documents, not bare strings, so the text goes into an array of one and the
    // brackets are cut off. The compact form matters: the indented one would leave line breaks and
    // spaces around the string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonBool(bool value) { return value ? "true" : "false"; }

// Takes 3 or 3.0 but refuses 2.5. The limit lies just below 2^53, up to which a double holds every
// whole number exactly, and it also keeps the cast within range.
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

// A missing key reads as an undefined value, so it fails the type check just as a wrong type does.
// Nothing is converted: the number 3 is not taken for the text "3".
std::optional<QString> textOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> numberOf(const QJsonObject& object, const char* key) {
    return integerOf(object.value(QLatin1String(key)));
}

// Drops the milliseconds, so the whole of the last allowed second, up to .999, still counts as
// inside the range.
qint64 dateSeconds(const QDateTime& date) { return date.toMSecsSinceEpoch() / 1000; }

} // namespace

// The number is kept in the error and also passed to the message, where only `system` prints it.
RenameError RenameError::make(Code code, std::int32_t number) { return {code, number, messageOf(code, number)}; }

QString RenameError::messageOf(Code code, std::int32_t number) {
    switch (code) {
    case Code::system:
        return QStringLiteral("The system could not rename this file (error ") + QString::number(number) +
               QStringLiteral("). Check access and try a new preview.");
    case Code::invalidOptions:
        return QStringLiteral("Check the rename options. Text is limited to 255 bytes; numbering starts at "
                              "0–999999 with 1–6 digits.");
    case Code::invalidName:
        return QStringLiteral("The resulting name is empty, too long, or contains a slash, colon, or control "
                              "character.");
    case Code::chooseFiles:
        return QStringLiteral("Choose up to 200 regular files. Folders and symbolic links are not supported.");
    case Code::unavailable:
        return QStringLiteral("The file or its original folder is unavailable. Reconnect it and create a new "
                              "preview.");
    case Code::changed:
        return QStringLiteral("The file or folder changed since the preview. Create a new preview before "
                              "renaming.");
    case Code::collision:
        return QStringLiteral("The destination name is already in use. No file was overwritten.");
    case Code::unsupported:
        return QStringLiteral("This volume cannot prevent destination overwrite during rename. Use a volume that "
                              "supports exclusive renaming, such as ext4, XFS or Btrfs.");
    case Code::invalidReceipt:
        return QStringLiteral("The last rename record could not be read. Export it for review before clearing "
                              "the record.");
    case Code::busy:
        return QStringLiteral("Another rename operation is running. Wait for it to finish.");
    case Code::journalUnavailable:
        return QStringLiteral("The rename record could not be saved. Review the last record before continuing.");
    case Code::cancelled:
        return QStringLiteral("The rename was cancelled before this file.");
    }
    // Reached only by a value outside the enum. With no default case above, a compiler's switch
    // warnings can point out a code that was added without a message.
    return {};
}

// `encoded` stores these words, so changing one makes options saved with the old wording fail in
// `fromJson`, and translating them would have the same effect.
QString renameNumberingText(RenameNumbering numbering) {
    switch (numbering) {
    case RenameNumbering::none:
        return QStringLiteral("None");
    case RenameNumbering::prefix:
        return QStringLiteral("Before Name");
    case RenameNumbering::suffix:
        return QStringLiteral("After Name");
    }
    return {};
}

// Reads back by means of `renameNumberingText`, so there is no second table of words to keep in
// step.
std::optional<RenameNumbering> renameNumberingFromText(const QString& text) {
    return choiceStoredAs(allRenameNumberings, renameNumberingText, text);
}

QString renameOutcomeText(RenameOutcome outcome) {
    switch (outcome) {
    case RenameOutcome::pending:
        return QStringLiteral("Not Attempted");
    case RenameOutcome::renamed:
        return QStringLiteral("Renamed");
    case RenameOutcome::undone:
        return QStringLiteral("Restored");
    case RenameOutcome::failed:
        return QStringLiteral("Failed");
    case RenameOutcome::uncertain:
        return QStringLiteral("Check Files");
    }
    return {};
}

std::optional<RenameOutcome> renameOutcomeFromText(const QString& text) {
    // The outcomes are listed by hand, so a new one must be added here as well as to the enum and
    // to `renameOutcomeText`.
    return choiceStoredAs({RenameOutcome::pending, RenameOutcome::renamed, RenameOutcome::undone, RenameOutcome::failed,
                           RenameOutcome::uncertain},
                          renameOutcomeText, text);
}

bool RenameOptions::isValid() const {
    if (!fitsText(find) || !fitsText(replacement) || !fitsText(prefix) || !fitsText(suffix))
        return false;
    // Checked even when numbering is off, so a bad start or digit count refuses the options in
    // every mode.
    if (start < 0 || start > 999999 || digits < 1 || digits > 6)
        return false;
    // Must come before `dateSeconds`, because an invalid `QDateTime` has no dependable millisecond
    // value.
    if (!date.isValid())
        return false;
    const qint64 seconds = dateSeconds(date);
    return seconds >= firstSecond && seconds <= lastSecond;
}

QString renameExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot gives -1 and a leading dot gives 0, so one test covers both. In
    // "archive.tar.gz" the last dot counts: the extension is "gz" and "archive.tar" stays in the
    // base.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

// Builds the name from the inside out. Take "IMG_2041.jpeg" at index 4, with find "IMG_",
// replacement "trip ", prefix "A ", start 10, 3 digits before the name and the date 2024-05-06.
// The base "IMG_2041" becomes "trip 2041", then "A trip 2041", then "014-A trip 2041", and the
// result is "2024-05-06-014-A trip 2041.jpeg".
std::expected<QString, RenameError> RenameOptions::proposedName(const QString& original, qsizetype index) const {
    // The index runs from 0 to 199. Checking the options on each call means that bad settings give
    // `invalidOptions` for every file rather than a strange name.
    if (index < 0 || index >= maxBatch || !isValid())
        return std::unexpected(RenameError::make(RenameError::Code::invalidOptions));
    const QString extension = preserveExtension ? renameExtension(original) : QString();
    // The extra 1 removes the dot, which is put back at the end. Without a kept extension the
    // whole name is the base, so "a.txt" with the suffix "x" becomes "a.txtx".
    QString base = extension.isEmpty() ? original : original.left(original.size() - extension.size() - 1);
    // Works on the base alone, so a kept extension is never changed by the search. Every
    // occurrence is replaced, and letter case counts.
    if (!find.isEmpty()) {
        // Canonically equivalent spellings match: both sides composed first, and the base keeps its own
        // spelling where nothing was found.
        const QString composed = base.normalized(QString::NormalizationForm_C);
        const QString needle = find.normalized(QString::NormalizationForm_C);
        if (composed.contains(needle, Qt::CaseSensitive))
            base = QString(composed).replace(needle, replacement, Qt::CaseSensitive);
    }
    QString name = prefix + base + suffix;
    if (numbering != RenameNumbering::none) {
        // The digits are a least width, not a limit: start 999 with 3 digits gives "999" at index
        // 0 and "1000" at index 1.
        const QString number = QStringLiteral("%1").arg(start + index, int(digits), 10, QLatin1Char('0'));
        name = numbering == RenameNumbering::prefix ? number + QLatin1Char('-') + name : name + QLatin1Char('-') + number;
    }
    // Uses the local day, as the options form shows it. The C locale keeps plain digits in the
    // name whatever the system's language.
    if (addDate)
        name = QLocale::c().toString(date.toLocalTime().date(), QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-') + name;
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    // Options that are valid one by one can still give a bad name: several long texts can exceed
    // 255 bytes together, and finding "abc" in a file named "abc" with an empty replacement leaves
    // nothing.
    if (!isValidRenameName(name))
        return std::unexpected(RenameError::make(RenameError::Code::invalidName));
    return name;
}

// Joined by hand because `QJsonObject` sorts its keys and would lose the fixed order. 17
// significant digits are enough to read back the same double, so a moment 1.5 seconds after the
// reference is written as 1.5.
QByteArray RenameOptions::encoded() const {
    const double seconds = double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpochSeconds);
    return "{\"find\":" + jsonString(find) + ",\"replacement\":" + jsonString(replacement) +
           ",\"prefix\":" + jsonString(prefix) + ",\"suffix\":" + jsonString(suffix) +
           ",\"preserveExtension\":" + jsonBool(preserveExtension) +
           ",\"numbering\":" + jsonString(renameNumberingText(numbering)) + ",\"start\":" + QByteArray::number(start) +
           ",\"digits\":" + QByteArray::number(digits) + ",\"addDate\":" + jsonBool(addDate) +
           ",\"date\":" + QByteArray::number(seconds, 'g', 17) + "}";
}

// Gives nothing if a key is missing or has the wrong type, but lets numbers out of range through:
// digits of 9 decode here and are refused later by `isValid`.
std::optional<RenameOptions> RenameOptions::fromJson(const QJsonObject& object) {
    const auto find = textOf(object, "find");
    const auto replacement = textOf(object, "replacement");
    const auto prefix = textOf(object, "prefix");
    const auto suffix = textOf(object, "suffix");
    const auto preserve = boolOf(object, "preserveExtension");
    const auto numberingText = textOf(object, "numbering");
    const auto start = numberOf(object, "start");
    const auto digits = numberOf(object, "digits");
    const auto addDate = boolOf(object, "addDate");
    // Read apart from the other numbers because it may have a fraction, which `numberOf` would
    // refuse.
    const QJsonValue date = object.value(QLatin1String("date"));
    if (!find || !replacement || !prefix || !suffix || !preserve || !numberingText || !start || !digits || !addDate ||
        !date.isDouble() || !std::isfinite(date.toDouble()))
        return std::nullopt;
    const auto numbering = renameNumberingFromText(*numberingText);
    if (!numbering)
        return std::nullopt;
    // A date far outside the years 1 to 9999 is held just outside them: it still decodes, and the
    // options check refuses it, rather than overflowing on the way to milliseconds.
    const double unixSeconds = std::clamp(date.toDouble() + double(referenceEpochSeconds), double(firstSecond - 1),
                                          double(lastSecond + 1));
    RenameOptions options;
    options.find = *find;
    options.replacement = *replacement;
    options.prefix = *prefix;
    options.suffix = *suffix;
    options.preserveExtension = *preserve;
    options.numbering = *numbering;
    options.start = *start;
    options.digits = *digits;
    options.addDate = *addDate;
    // Rounding to whole milliseconds removes the small error left by adding and subtracting
    // seconds as doubles. A stored 1.5 becomes 978307201500 ms. `QDateTime` compares moments, so a
    // UTC date still equals the same moment held in local time.
    options.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixSeconds * 1000.0)), QTimeZone::utc());
    return options;
}

std::optional<RenameOptions> RenameOptions::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with something other than an object at the top, such as an array, is refused as
    // well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

// A default-made identity fails this because its volume is empty and its inode is 0. The birth and
// change times are not checked, so zero or negative ones pass.
bool RenameIdentity::isUsable() const {
    return !volume.isEmpty() && volume.size() < 100 && inode != 0 && size >= 0;
}

QByteArray RenameIdentity::encoded() const {
    return "{\"volume\":" + ExactJson::quoted(volume) + ",\"inode\":" + QByteArray::number(inode) +
           ",\"birthSeconds\":" + QByteArray::number(birthSeconds) +
           ",\"birthNanoseconds\":" + QByteArray::number(birthNanoseconds) + ",\"size\":" + QByteArray::number(size) +
           ",\"modifiedSeconds\":" + QByteArray::number(modifiedSeconds) +
           ",\"modifiedNanoseconds\":" + QByteArray::number(modifiedNanoseconds) + "}";
}

namespace {

// Gives null if `json` is not an object, the key is missing or the type differs. The pointer leads
// into `json`, so it must not outlive it.
const ExactJson* member(const ExactJson& json, const char* key, ExactJson::Type type) {
    if (json.type != ExactJson::Type::object)
        return nullptr;
    const auto found = json.object.find(QString::fromLatin1(key));
    return found != json.object.end() && found->second.type == type ? &found->second : nullptr;
}

std::optional<qint64> signedMember(const ExactJson& json, const char* key) {
    const ExactJson* value = member(json, key, ExactJson::Type::number);
    return value ? value->signedInteger() : std::nullopt;
}

std::optional<QString> stringMember(const ExactJson& json, const char* key) {
    const ExactJson* value = member(json, key, ExactJson::Type::string);
    return value ? std::optional<QString>(value->string) : std::nullopt;
}

} // namespace

std::optional<RenameIdentity> RenameIdentity::fromJson(const ExactJson& json) {
    const auto volume = stringMember(json, "volume");
    const ExactJson* inodeValue = member(json, "inode", ExactJson::Type::number);
    // Read as unsigned because an inode above 2^63 - 1 does not fit a signed 64-bit number.
    const auto inode = inodeValue ? inodeValue->unsignedInteger() : std::nullopt;
    const auto birthSeconds = signedMember(json, "birthSeconds");
    const auto birthNanoseconds = signedMember(json, "birthNanoseconds");
    const auto size = signedMember(json, "size");
    const auto modifiedSeconds = signedMember(json, "modifiedSeconds");
    const auto modifiedNanoseconds = signedMember(json, "modifiedNanoseconds");
    if (!volume || !inode || !birthSeconds || !birthNanoseconds || !size || !modifiedSeconds || !modifiedNanoseconds)
        return std::nullopt;
    // Filled by position. Five of the fields are `qint64` in a row, so changing their order in the
    // struct without changing it here would still compile and would mix up sizes and times.
    return RenameIdentity{*volume, *inode, *birthSeconds, *birthNanoseconds, *size, *modifiedSeconds,
                          *modifiedNanoseconds};
}

bool RenameEntry::isValid() const {
    // Limits the path by its UTF-8 bytes, and below it the folder reference by its raw bytes, not
    // by its longer Base64 text.
    if (!parentPath.startsWith(QLatin1Char('/')) || parentPath.toUtf8().size() > 8192)
        return false;
    if (parentBookmark.isEmpty() || parentBookmark.size() > 65536)
        return false;
    // The original name was read from the folder, so it passes unless the entry was forged; it is still
    // checked because an undo joins it to the folder path.
    return parentIdentity.isUsable() && identity.isUsable() && isValidRenameName(originalName) &&
           isValidRenameName(proposedName);
}

QByteArray RenameEntry::encoded() const {
    QByteArray json = "{\"id\":" + ExactJson::quoted(id.toString(QUuid::WithoutBraces)) +
                      ",\"parentPath\":" + ExactJson::quoted(parentPath) +
                      ",\"parentBookmark\":" + ExactJson::quoted(QString::fromLatin1(parentBookmark.toBase64())) +
                      ",\"parentIdentity\":" + parentIdentity.encoded() + ",\"identity\":" + identity.encoded() +
                      ",\"originalName\":" + ExactJson::quoted(originalName) +
                      ",\"proposedName\":" + ExactJson::quoted(proposedName);
    // The key is left out rather than written as null, because `fromJson` refuses an `issue` that
    // is not a string.
    if (issue)
        json += ",\"issue\":" + ExactJson::quoted(*issue);
    return json + "}";
}

std::optional<RenameEntry> RenameEntry::fromJson(const ExactJson& json) {
    const auto id = stringMember(json, "id");
    const auto parentPath = stringMember(json, "parentPath");
    const auto bookmark = stringMember(json, "parentBookmark");
    const auto originalName = stringMember(json, "originalName");
    const auto proposedName = stringMember(json, "proposedName");
    const ExactJson* parentValue = member(json, "parentIdentity", ExactJson::Type::object);
    const ExactJson* identityValue = member(json, "identity", ExactJson::Type::object);
    if (!id || !parentPath || !bookmark || !originalName || !proposedName || !parentValue || !identityValue)
        return std::nullopt;
    const auto parentIdentity = RenameIdentity::fromJson(*parentValue);
    const auto identity = RenameIdentity::fromJson(*identityValue);
    // Text that is not a UUID reads as the null UUID, so the one `isNull` test below refuses both
    // a malformed id and a null one.
    const QUuid uuid = QUuid::fromString(*id);
    // By default Qt skips characters that are not Base64 and would return altered bytes. Stopping
    // at the first bad one refuses the entry instead of keeping a damaged folder reference.
    const auto bytes = QByteArray::fromBase64Encoding(bookmark->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!parentIdentity || !identity || uuid.isNull() || !bytes)
        return std::nullopt;
    std::optional<QString> issue;
    // A missing issue is normal, but one of the wrong type refuses the whole entry. Reading it as
    // no issue would turn a blocked file into one that `changeCount` counts as a rename.
    if (json.object.count(QStringLiteral("issue"))) {
        issue = stringMember(json, "issue");
        if (!issue)
            return std::nullopt;
    }
    return RenameEntry{uuid, *parentPath, *bytes, *parentIdentity, *identity, *originalName, *proposedName, issue};
}

std::optional<RenameEntry> RenameEntry::decode(const QByteArray& json) {
    const auto parsed = ExactJson::parse(json);
    return parsed ? fromJson(*parsed) : std::nullopt;
}

// An entry without an issue whose name stays the same is in neither count. Of five entries with
// one issue and one unchanged name, this gives 3 and `issueCount` gives 1.
qsizetype RenamePreview::changeCount() const {
    return std::count_if(entries.begin(), entries.end(),
                         [](const RenameEntry& entry) { return !entry.issue && entry.proposedName != entry.originalName; });
}

qsizetype RenamePreview::issueCount() const {
    return std::count_if(entries.begin(), entries.end(), [](const RenameEntry& entry) { return bool(entry.issue); });
}

// Used for fresh names in `proposedName` and for both names in `RenameEntry::isValid`, so a
// stricter rule here would also refuse entries recorded before the change.
bool isValidRenameName(const QString& name) {
    // A Linux file system takes any name but "." and ".." up to 255 bytes without '/' or NUL: files
    // named with colons or line breaks are everyday names there, and refusing them would block a batch.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.toUtf8().size() > maxTextBytes)
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QStringList renameNumberingOrder(QStringList paths) {
    // Qt's C locale compares code units and ignores numeric mode: English stands in for it.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // "scan 10", "scan 2", "Scan 1" come out as "Scan 1", "scan 2", "scan 10". Whole paths are
    // compared, so the folder part counts too. The sort must be stable to keep paths that differ
    // only by case in the order given.
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return paths;
}

// Two files planned for the same key would end up under one name. The folder path is used as
// given; only the name is composed and folded.
QString renameCollisionKey(const QString& parentPath, const QString& proposedName, std::optional<bool> caseSensitive) {
    QString name = proposedName.normalized(QString::NormalizationForm_C);
    // An empty optional also differs from `true`, so an unknown volume is treated as ignoring
    // case: "Photo.JPG" and "photo.jpg" then clash, which may report a clash too many but does not
    // miss one.
    if (caseSensitive != true)
        name = name.toCaseFolded();
    return parentPath + QLatin1Char('/') + name;
}

// For display only. Each character gives exactly one, so the length stays the same, but the result
// cannot be turned back: a name that really holds "↵" looks like one with a line break.
QString renameShownName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        // The marks Linux text editors show for line ends and tabs; the control pictures of these two are
        // missing from the usual desktop fonts, which draw a box.
        if (c == QLatin1Char('\n'))
            shown += QChar(0x21B5);
        else if (c == QLatin1Char('\t'))
            shown += QChar(0x2192);
        else if (c.unicode() < 0x20)
            shown += QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            shown += QChar(0x2421);
        else
            shown += c;
    }
    return shown;
}

} // namespace talvorn::files
