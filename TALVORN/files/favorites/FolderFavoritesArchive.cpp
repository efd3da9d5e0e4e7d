/*
 * Writes the folder library as compact JSON and reads it back. Encoding checks the archive's rules
 * first, then builds the text by hand from the small functions for identity, folder and list.
 * Decoding parses the text, reads each level with a reader that stops at the first bad value, and
 * checks the same rules at the end. Key names and value forms appear once in the writers and once
 * in the readers, so the two sides must be changed together.
 */
#include "TALVORN/files/favorites/FolderFavoritesArchive.h"

#include "TALVORN/output/ExactJson.h"

#include <QSet>
#include <cmath>

namespace talvorn {

namespace {

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC, the reference date of the stored form.
constexpr qint64 referenceDateOffsetSeconds = 978'307'200;

// Seventeen significant digits are enough for a double to read back as exactly the same value.
QByteArray number(double value) {
    return QByteArray::number(value, 'g', 17);
}

// Also serves as the comparison key for identities in isValid, so each field that tells two
// folders apart must appear here.
QByteArray identityJson(const FolderIdentity& identity) {
    return "{\"volume\":" + ExactJson::quoted(identity.volume) + ",\"inode\":" + QByteArray::number(identity.inode)
           + ",\"birthSeconds\":" + QByteArray::number(identity.birthSeconds)
           + ",\"birthNanoseconds\":" + QByteArray::number(identity.birthNanoseconds) + '}';
}

QByteArray folderJson(const SavedFolder& folder) {
    // Base64 uses only letters, digits, plus, slash and equals signs, so the bookmark can stand
    // between quotes without escaping.
    QByteArray out = "{\"id\":" + ExactJson::quoted(folder.id.toString(QUuid::WithoutBraces).toUpper())
                     + ",\"name\":" + ExactJson::quoted(folder.name) + ",\"kind\":" + ExactJson::quoted(storedText(folder.kind))
                     + ",\"reference\":{\"bookmark\":\"" + folder.reference.bookmark.toBase64()
                     + "\",\"lastKnownPath\":" + ExactJson::quoted(folder.reference.lastKnownPath)
                     + ",\"identity\":" + identityJson(folder.reference.identity) + '}';
    // The key is left out when the folder was never opened. An opening at 978307201500 ms since
    // 1970 becomes 978307201.5 - 978307200 = 1.5, and readFolder turns 1.5 back into the same
    // milliseconds.
    if (folder.lastOpened)
        out += ",\"lastOpened\":"
               + number(double(folder.lastOpened->toMSecsSinceEpoch()) / 1000.0 - double(referenceDateOffsetSeconds));
    return out + '}';
}

QByteArray listJson(const QList<SavedFolder>& folders) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (i > 0)
            out += ',';
        out += folderJson(folders[i]);
    }
    return out + ']';
}

using Failure = FolderArchiveDecodingError;

template <typename T> using Read = std::expected<T, Failure>;

// Used both for an absent key and for a value of the wrong type or form, hence "lack a valid".
Failure missing(const char* what) {
    return Failure{QStringLiteral("The saved locations lack a valid \"%1\" value.").arg(QLatin1String(what))};
}

// Gives nullptr for an absent key and for a wrong type alike. The pointer leads into the parsed
// object and is good only as long as that object lives.
const ExactJson* field(const ExactJson& object, const char* key, ExactJson::Type type) {
    const auto found = object.object.find(QString::fromLatin1(key));
    if (found == object.object.end() || found->second.type != type)
        return nullptr;
    return &found->second;
}

Read<FolderIdentity> readIdentity(const ExactJson& json) {
    using T = ExactJson::Type;
    if (json.type != T::object)
        return std::unexpected(missing("identity"));
    const ExactJson* volume = field(json, "volume", T::string);
    const ExactJson* inode = field(json, "inode", T::number);
    const ExactJson* seconds = field(json, "birthSeconds", T::number);
    const ExactJson* nanoseconds = field(json, "birthNanoseconds", T::number);
    if (!volume)
        return std::unexpected(missing("volume"));
    // The inode is read as unsigned because it may use all 64 bits: 9223372036854775808 fits there
    // but not in a signed number.
    if (!inode || !inode->unsignedInteger())
        return std::unexpected(missing("inode"));
    if (!seconds || !seconds->signedInteger())
        return std::unexpected(missing("birthSeconds"));
    if (!nanoseconds || !nanoseconds->signedInteger())
        return std::unexpected(missing("birthNanoseconds"));
    return FolderIdentity{volume->string, *inode->unsignedInteger(), *seconds->signedInteger(),
                          *nanoseconds->signedInteger()};
}

// Reads one entry in the order id, name, kind, reference, lastOpened, so the error names the first
// bad value. Limits on the values are left to isValid.
Read<SavedFolder> readFolder(const ExactJson& json) {
    using T = ExactJson::Type;
    if (json.type != T::object)
        return std::unexpected(missing("folders"));
    SavedFolder folder;
    const ExactJson* id = field(json, "id", T::string);
    // Text that is no UUID parses to the null UUID, so this one test covers both.
    if (!id || QUuid::fromString(id->string).isNull())
        return std::unexpected(missing("id"));
    folder.id = QUuid::fromString(id->string);
    const ExactJson* name = field(json, "name", T::string);
    if (!name)
        return std::unexpected(missing("name"));
    folder.name = name->string;
    const ExactJson* kind = field(json, "kind", T::string);
    const auto parsedKind = kind ? savedFolderKind(kind->string) : std::nullopt;
    if (!parsedKind)
        return std::unexpected(missing("kind"));
    folder.kind = *parsedKind;
    const ExactJson* reference = field(json, "reference", T::object);
    if (!reference)
        return std::unexpected(missing("reference"));
    const ExactJson* bookmark = field(*reference, "bookmark", T::string);
    if (!bookmark)
        return std::unexpected(missing("bookmark"));
    // Characters outside Latin-1 turn into question marks, which are not Base64, and the strict
    // option then refuses the text instead of skipping them.
    const auto decoded = QByteArray::fromBase64Encoding(bookmark->string.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::unexpected(missing("bookmark"));
    folder.reference.bookmark = *decoded;
    const ExactJson* path = field(*reference, "lastKnownPath", T::string);
    if (!path)
        return std::unexpected(missing("lastKnownPath"));
    folder.reference.lastKnownPath = path->string;
    const auto identityIt = reference->object.find(QStringLiteral("identity"));
    if (identityIt == reference->object.end())
        return std::unexpected(missing("identity"));
    auto identity = readIdentity(identityIt->second);
    if (!identity)
        return std::unexpected(identity.error());
    folder.reference.identity = *identity;
    const auto opened = json.object.find(QStringLiteral("lastOpened"));
    // An absent key and an explicit null both mean the folder was never opened.
    if (opened != json.object.end() && opened->second.type != T::null) {
        bool ok = false;
        // A value of another type leaves ok false, so it is refused by the same test as a number
        // that does not convert.
        const double seconds = opened->second.type == T::number ? opened->second.number.toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(seconds))
            return std::unexpected(missing("lastOpened"));
        const double msecs = (seconds + double(referenceDateOffsetSeconds)) * 1000.0;
        folder.lastOpened = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(msecs)), Qt::UTC);
    }
    return folder;
}

// One unreadable entry fails the whole list, so a library is never loaded with some of its folders
// silently dropped.
Read<QList<SavedFolder>> readList(const ExactJson& object, const char* key) {
    const ExactJson* list = field(object, key, ExactJson::Type::array);
    if (!list)
        return std::unexpected(missing(key));
    QList<SavedFolder> folders;
    folders.reserve(list->array.size());
    for (const ExactJson& entry : list->array) {
        auto folder = readFolder(entry);
        if (!folder)
            return std::unexpected(folder.error());
        folders.append(std::move(*folder));
    }
    return folders;
}

// Compares the keys as bytes through a set and stops at the first repeat; an empty list passes.
template <typename Key> bool allDifferent(const QList<SavedFolder>& folders, Key key) {
    QSet<QByteArray> seen;
    for (const SavedFolder& folder : folders) {
        const QByteArray value = key(folder);
        if (seen.contains(value))
            return false;
        seen.insert(value);
    }
    return true;
}

} // namespace

// Both encoded and decode rely on these rules, so a stricter rule also makes libraries already
// stored unreadable.
bool FolderFavoritesArchive::isValid() const {
    if (version != 1 || folders.size() > maximumFolders || recents.size() > maximumRecents)
        return false;
    for (const SavedFolder& folder : folders)
        if (!folder.isValid())
            return false;
    for (const SavedFolder& folder : recents)
        if (!folder.isValid())
            return false;
    const auto byId = [](const SavedFolder& folder) { return folder.id.toRfc4122(); };
    const auto byIdentity = [](const SavedFolder& folder) { return identityJson(folder.reference.identity); };
    // Ids must differ within each list, but a folder may stand in both lists under one id.
    // Identities are compared among the saved folders only. Recents may exist only while they are
    // remembered, so switching that off must also clear them.
    return allDifferent(folders, byId) && allDifferent(recents, byId) && allDifferent(folders, byIdentity)
           && (recents.isEmpty() || remembersRecents);
}

// The rules are checked before any text is built, so an invalid archive never reaches storage.
std::expected<QByteArray, FolderFavoritesError> FolderFavoritesArchive::encoded() const {
    if (!isValid())
        return std::unexpected(FolderFavoritesError::invalidLibrary);
    const QByteArray json = "{\"version\":" + QByteArray::number(version) + ",\"folders\":" + listJson(folders)
                            + ",\"recents\":" + listJson(recents)
                            + ",\"remembersRecents\":" + (remembersRecents ? "true" : "false") + '}';
    // Text of exactly 2097152 bytes still passes; one byte more is refused.
    if (json.size() > maximumEncodedBytes)
        return std::unexpected(FolderFavoritesError::libraryFull);
    return json;
}

std::expected<FolderFavoritesArchive, FolderFavoritesArchive::DecodeFailure>
FolderFavoritesArchive::decode(const QByteArray& data) {
    // The size is tested before parsing, so oversized data costs no parsing time or memory.
    if (data.size() > maximumEncodedBytes)
        return std::unexpected(FolderFavoritesError::invalidLibrary);
    const auto parsed = ExactJson::parse(data);
    if (!parsed || parsed->type != ExactJson::Type::object)
        return std::unexpected(FolderArchiveDecodingError{QStringLiteral("The saved locations are not readable JSON.")});
    FolderFavoritesArchive archive;
    const ExactJson* version = field(*parsed, "version", ExactJson::Type::number);
    if (!version || !version->signedInteger())
        return std::unexpected(missing("version"));
    // Any integer is accepted here. A version other than 1 whose keys read well is refused by
    // isValid below as invalidLibrary, not as a reading failure.
    archive.version = *version->signedInteger();
    auto folders = readList(*parsed, "folders");
    if (!folders)
        return std::unexpected(folders.error());
    auto recents = readList(*parsed, "recents");
    if (!recents)
        return std::unexpected(recents.error());
    const ExactJson* remembers = field(*parsed, "remembersRecents", ExactJson::Type::boolean);
    if (!remembers)
        return std::unexpected(missing("remembersRecents"));
    archive.folders = std::move(*folders);
    archive.recents = std::move(*recents);
    archive.remembersRecents = remembers->boolean;
    // Values that read well one by one can still break a rule together, such as two folders with
    // the same id, so the finished archive is checked as a whole.
    if (!archive.isValid())
        return std::unexpected(FolderFavoritesError::invalidLibrary);
    return archive;
}

} // namespace talvorn
