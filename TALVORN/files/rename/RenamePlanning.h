#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <expected>
#include <optional>

namespace talvorn {
struct ExactJson;
}

namespace talvorn::files {

// The one failure of batch rename, shown to the user by its message.
struct RenameError {
    enum class Code {
        system,
        invalidOptions,
        invalidName,
        chooseFiles,
        unavailable,
        changed,
        collision,
        unsupported,
        invalidReceipt,
        busy,
        journalUnavailable,
        // The caller's cancellation, noticed before a file was touched.
        cancelled,
    };
    Code code = Code::system;
    // The system's error number, for `system` only.
    std::int32_t number = 0;
    QString message;

    // The error with its message.
    static RenameError make(Code code, std::int32_t number = 0);
    static QString messageOf(Code code, std::int32_t number = 0);
    friend bool operator==(const RenameError&, const RenameError&) = default;
};

// Where the running number goes. Its text is both the stored form and the title.
enum class RenameNumbering { none, prefix, suffix };
QString renameNumberingText(RenameNumbering numbering);
std::optional<RenameNumbering> renameNumberingFromText(const QString& text);
inline constexpr RenameNumbering allRenameNumberings[] = {RenameNumbering::none, RenameNumbering::prefix,
                                                           RenameNumbering::suffix};

// One file of an applied batch as the rename record keeps it. Its text is both the stored form and the
// title.
enum class RenameOutcome { pending, renamed, undone, failed, uncertain };
QString renameOutcomeText(RenameOutcome outcome);
std::optional<RenameOutcome> renameOutcomeFromText(const QString& text);

// What the user sets for a batch. Kept in the settings as JSON, its ten keys in this order.
struct RenameOptions {
    static constexpr int maxBatch = 200;

    QString find;
    QString replacement;
    QString prefix;
    QString suffix;
    bool preserveExtension = true;
    RenameNumbering numbering = RenameNumbering::none;
    qint64 start = 1;
    qint64 digits = 3;
    bool addDate = false;
    // Kept to the millisecond, as the stored form keeps it.
    QDateTime date = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());

    // Texts under 256 bytes, a start of 0–999999, 1–6 digits, a date within the years 1 to 9999.
    bool isValid() const;
    // The new name of `original` at `index` in numbering order (zero-based). Date, number before,
    // prefix, base, suffix, number after, extension.
    std::expected<QString, RenameError> proposedName(const QString& original, qsizetype index) const;

    // The JSON record, keys in field order; `date` as seconds since 2001-01-01 00:00:00 UTC.
    QByteArray encoded() const;
    // All ten keys are needed and the numbering must be known; extra keys are ignored.
    static std::optional<RenameOptions> fromJson(const QJsonObject& object);
    static std::optional<RenameOptions> decode(const QByteArray& json);

    friend bool operator==(const RenameOptions&, const RenameOptions&) = default;
};

// One file or folder on one volume, read without following symbolic links. Any field changed (content,
// size, a file put in its place) is another identity.
struct RenameIdentity {
    QString volume;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    // Usable in an entry: a volume id of 1–99 characters, an inode, a size not negative.
    bool isUsable() const;
    // Numbers written and read exactly: an inode may use all 64 bits.
    QByteArray encoded() const;
    static std::optional<RenameIdentity> fromJson(const ExactJson& json);
    friend bool operator==(const RenameIdentity&, const RenameIdentity&) = default;
};

// One planned rename, and the unit the rename record stores.
struct RenameEntry {
    QUuid id;
    // Absolute, with symbolic links resolved.
    QString parentPath;
    // The folder's file reference, as the file layer makes it.
    QByteArray parentBookmark;
    RenameIdentity parentIdentity;
    RenameIdentity identity;
    QString originalName;
    // The original name when nothing changes or no new name could be made.
    QString proposedName;
    // Why this entry is not renamed.
    std::optional<QString> issue;

    bool isValid() const;
    // Keys in field order; the folder reference as Base64, `issue` left out when there is none.
    QByteArray encoded() const;
    static std::optional<RenameEntry> fromJson(const ExactJson& json);
    static std::optional<RenameEntry> decode(const QByteArray& json);
    friend bool operator==(const RenameEntry&, const RenameEntry&) = default;
};

// What a preview shows before anything changes; held in memory only.
struct RenamePreview {
    QUuid id = QUuid::createUuid();
    QDateTime createdAt = QDateTime::currentDateTime();
    // In numbering order.
    QList<RenameEntry> entries;

    // Entries without an issue whose name changes.
    qsizetype changeCount() const;
    qsizetype issueCount() const;
};

// Not empty once trimmed, not "." or "..", at most 255 bytes, no slash, colon or control character.
bool isValidRenameName(const QString& name);

// The extension a kept extension keeps: the text after the last dot, none for a leading or trailing
// dot (".bashrc" and "notes." have none).
QString renameExtension(const QString& name);

// A file name as the previews show it: a line break becomes "↵", a tab "→", and every other control
// character its visible picture ("␍" for a carriage return), so a name holding one never looks like a
// name with a space.
QString renameShownName(const QString& name);

// Paths in numbering order: numbers within names by value, letter case ignored, equal ones kept in
// their order.
QStringList renameNumberingOrder(QStringList paths);

// The key two planned names clash by: the folder, then the name composed (NFC), case-folded as well
// where the folder's volume ignores case or that is not known.
QString renameCollisionKey(const QString& parentPath, const QString& proposedName, std::optional<bool> caseSensitive);

} // namespace talvorn::files
