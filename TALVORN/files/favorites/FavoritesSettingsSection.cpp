/*
 * Moves the saved folders between the stored settings record and the portable settings value.
 * Export reduces the stored archive to identifiers and kinds; import builds a new archive by
 * pairing each identifier with a folder reference chosen on this computer. Those references come
 * from the folder access at the end, which writes a chosen folder as JSON bytes that the import
 * reads back. `referenceForm` and `referenceFromForm` are therefore two halves of one format and
 * must change together.
 */
#include "TALVORN/files/favorites/FavoritesSettingsSection.h"

#include "TALVORN/files/favorites/FolderFavoritesArchive.h"
#include "TALVORN/files/favorites/PortableFavorite.h"
#include "TALVORN/vocabulary/PortableRecordList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

const QString favoritesKey = QStringLiteral("talvorn.finderFavorites.v1");
constexpr qsizetype mostFavorites = 100;

// A reference in the form the transfer carries it between the choice and the import. The identity's
// numbers are written as decimal text: they are 64-bit and a JSON number would round them.
QByteArray referenceForm(const SavedFolderReference& reference) {
    // The bookmark is raw bytes, which JSON text cannot hold as they are, so it travels as Base64.
    // The field names here must match those read in `referenceFromForm`.
    const QJsonObject object{
        {QStringLiteral("bookmark"), QString::fromLatin1(reference.bookmark.toBase64())},
        {QStringLiteral("lastKnownPath"), reference.lastKnownPath},
        {QStringLiteral("volume"), reference.identity.volume},
        {QStringLiteral("inode"), QString::number(reference.identity.inode)},
        {QStringLiteral("birthSeconds"), QString::number(reference.identity.birthSeconds)},
        {QStringLiteral("birthNanoseconds"), QString::number(reference.identity.birthNanoseconds)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SavedFolderReference> referenceFromForm(const QByteArray& form) {
    // Bytes that are not a JSON object give an empty object. Every field then reads as empty text,
    // the number conversions fail, and the result is none.
    const QJsonObject object = QJsonDocument::fromJson(form).object();
    const auto text = [&](const char* field) {
        return object.value(QLatin1String(field)).toString();
    };
    const auto bookmark =
        QByteArray::fromBase64Encoding(text("bookmark").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bool inodeRead = false;
    bool secondsRead = false;
    bool nanosecondsRead = false;
    SavedFolderReference reference;
    reference.lastKnownPath = text("lastKnownPath");
    reference.identity.volume = text("volume");
    // The inode is read as unsigned and the birth times as signed, so a birth time before 1970
    // keeps its minus sign.
    reference.identity.inode = text("inode").toULongLong(&inodeRead);
    reference.identity.birthSeconds = text("birthSeconds").toLongLong(&secondsRead);
    reference.identity.birthNanoseconds = text("birthNanoseconds").toLongLong(&nanosecondsRead);
    // A missing path or volume does not fail here and is left empty; `importedWith` asks the
    // reference itself whether it is valid.
    if (!bookmark || !inodeRead || !secondsRead || !nanosecondsRead)
        return std::nullopt;
    reference.bookmark = *bookmark;
    return reference;
}

std::expected<void, Error>
archiveAccepted(const std::expected<FolderFavoritesArchive, FolderFavoritesArchive::DecodeFailure>& archive) {
    if (archive)
        return {};
    // The failure is a variant: a decoding error brings its own message, while a
    // `FolderFavoritesError` is put into words by `errorDescription`. `std::get` throws on any
    // other alternative, so a new kind of failure needs its own branch here.
    if (const auto* reading = std::get_if<FolderArchiveDecodingError>(&archive.error()))
        return std::unexpected(Error::system(reading->message));
    return std::unexpected(Error::system(errorDescription(std::get<FolderFavoritesError>(archive.error()))));
}

class FavoritesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("favorites"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        FolderFavoritesArchive none;
        none.remembersRecents = false;
        const auto stored =
            settingssections::storedRecord(settings, favoritesKey, none, [](const QByteArray& data) {
                return FolderFavoritesArchive::decode(data);
            });
        if (!stored)
            return std::unexpected(stored.error());
        // An archive can decode and still break its own rules; it is then reported as unreadable
        // instead of being exported in part.
        if (!stored->isValid())
            return std::unexpected(Unreadable{});
        QList<PortableFavorite> favorites;
        for (const SavedFolder& folder : stored->folders)
            favorites.append(PortableFavorite{folder.id, folder.kind});
        return portable::arrayOf(favorites);
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        return portable::relisted<PortableFavorite>(value);
    }

    // A favorite that reads is whole: its identifier and a known kind are all it carries.
    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        return portable::acceptedList<PortableFavorite>(value, mostFavorites,
                                                        [](const PortableFavorite&) { return true; });
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        // With no choices, every favorite lacks a reference, so a list with even one entry ends in
        // `needsMapping`. Only an empty list can get through this way.
        return importedWith(value, {});
    }

    std::expected<QList<SettingsSectionChange>, Error>
    importedWith(const QJsonValue& value, const SettingsSectionChoices& choices) const override {
        const auto favorites = portable::listOf<PortableFavorite>(value);
        if (!favorites)
            return std::unexpected(favorites.error());
        FolderFavoritesArchive archive;
        archive.version = 1;
        archive.remembersRecents = false;
        // The stored names follow the list's order and count from 1: the favorite at index 0
        // becomes "Folder 1".
        for (qsizetype index = 0; index < favorites->size(); ++index) {
            const PortableFavorite& favorite = favorites->at(index);
            const auto chosen = choices.folders.constFind(favorite.id);
            // `choices.folders` is looked up by the favorite's identifier, the same one
            // `namedFolders` hands out.
            const auto reference =
                chosen == choices.folders.cend() ? std::nullopt : referenceFromForm(chosen->reference);
            // No choice, a form that does not read and an invalid reference all end the same way.
            // One such favorite stops the whole import, so no shortened list is returned.
            if (!reference || !reference->isValid())
                return std::unexpected(Error::needsMapping());
            archive.folders.append(SavedFolder{favorite.id,
                                               QStringLiteral("Folder ") + QString::number(index + 1),
                                               favorite.kind, *reference, std::nullopt});
        }
        // Encoding runs before the validity test, but its bytes are used only when both succeed.
        const auto encoded = archive.encoded();
        if (!archive.isValid() || !encoded)
            return std::unexpected(Error::needsMapping());
        // One change carries the whole archive under its key, so the folders are not merged here
        // with those already stored.
        return QList<SettingsSectionChange>{{favoritesKey, *encoded}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        // Keys that belong to other sections pass without their data being looked at.
        if (key != favoritesKey)
            return {};
        return archiveAccepted(FolderFavoritesArchive::decode(data));
    }

    QList<SettingsSectionFolder> namedFolders(const QJsonValue& value) const override {
        QList<SettingsSectionFolder> named;
        // A value that does not read gives an empty list here, not an error; `imported` and
        // `importedWith` are where the reading error is returned.
        const QList<PortableFavorite> favorites =
            portable::listOf<PortableFavorite>(value).value_or(QList<PortableFavorite>{});
        for (const PortableFavorite& favorite : favorites)
            named.append({favorite.id, storedText(favorite.kind)});
        return named;
    }
};

// Lends the app's folder access to the settings transfer, which sees only a path and opaque bytes.
// It shares ownership, so the folder access lives at least as long as this object.
class FolderAccessLent final : public SettingsFolderAccess {
public:
    explicit FolderAccessLent(std::shared_ptr<FolderAccessing> folders)
        : m_folders(std::move(folders)) {}

    std::expected<SettingsFolderChoice, QString> choose(const QString& path) override {
        auto reference = m_folders->makeReference(path);
        if (!reference)
            return std::unexpected(errorDescription(reference.error()));
        // The path handed back is the one the reference recorded, which may differ in form from
        // the path passed in.
        return SettingsFolderChoice{reference->lastKnownPath, referenceForm(*reference)};
    }

    std::expected<void, QString> confirm(const SettingsFolderChoice& choice) override {
        const auto reference = referenceFromForm(choice.reference);
        if (!reference)
            return std::unexpected(errorDescription(FolderFavoritesError::unavailable));
        // Only whether the reference resolves matters; the resolved folder is dropped at the end
        // of the statement.
        if (auto resolved = m_folders->resolve(*reference); !resolved)
            return std::unexpected(errorDescription(resolved.error()));
        return {};
    }

private:
    std::shared_ptr<FolderAccessing> m_folders;
};

} // namespace

std::shared_ptr<const SettingsSection> favoritesSettingsSection() {
    return std::make_shared<FavoritesSection>();
}

std::shared_ptr<SettingsFolderAccess> settingsFolderAccess(std::shared_ptr<FolderAccessing> folders) {
    // `choose` and `confirm` use the pointer without testing it, so a null one must be stopped
    // here.
    if (!folders)
        return nullptr;
    return std::make_shared<FolderAccessLent>(std::move(folders));
}

} // namespace talvorn
