/*
 * Walks the source and the copy into two sorted maps of root-relative path to type and
 * permissions, then compares the maps and, item by item, link targets and file contents. compare
 * makes sure first that the crypto library loads, since sha256 can report a failure only as an
 * empty result. Names found only in the copy are looked for before any file is hashed. The first
 * difference ends the comparison with a message that names its path.
 */
#include "TALVORN/shell/entry/scenes/BundleVerifier.h"

#include "platform/libraries/CryptoLibrary.h"

#include <QFile>
#include <filesystem>
#include <map>
#include <memory>

namespace talvorn {

namespace fs = std::filesystem;

namespace {

struct Item {
    fs::file_type type = fs::file_type::none;
    fs::perms permissions = fs::perms::none;
};

// Returns a listing only when the whole tree could be read, so a partial one can't be mistaken for
// a folder with fewer items. Links to folders are listed but not entered.
std::optional<std::map<fs::path, Item>> listTree(const fs::path& root) {
    std::map<fs::path, Item> items;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error)
        return std::nullopt;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return std::nullopt;
        // Examines the link itself; status() would follow it and report a link to a file as a
        // regular file.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return std::nullopt;
        // Relative keys let both trees line up: with root /a/App, /a/App/lib/x becomes lib/x.
        items.emplace(it->path().lexically_relative(root), Item{status.type(), status.permissions()});
    }
    // A failed increment sets the iterator to the end, so the loop stops without reaching the
    // check inside it.
    if (error)
        return std::nullopt;
    return items;
}

BundleMismatch mismatch(const fs::path& relative) {
    return BundleMismatch{QStringLiteral("The copy of “%1” differs from the original.")
                              .arg(QString::fromStdString(relative.generic_string()))};
}

const char* const digestPurpose = QT_TRANSLATE_NOOP("CryptoLibrary", "checking the copied application");

} // namespace

std::optional<QByteArray> BundleVerifier::sha256(const QString& path) {
    const auto crypto = platform::cryptoLibrary(digestPurpose);
    if (!crypto)
        return std::nullopt;
    const platform::CryptoFunctions& c = **crypto;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The deleter is the loaded library's own free function, so each early return below releases
    // the context.
    std::unique_ptr<EVP_MD_CTX, decltype(c.EVP_MD_CTX_free)> context(c.EVP_MD_CTX_new(), c.EVP_MD_CTX_free);
    if (!context || c.EVP_DigestInit_ex(context.get(), c.EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    // Reading 65,536 bytes at a time keeps memory use the same for large files. An empty file
    // leaves the loop at once and still gets a valid digest.
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        if (c.EVP_DigestUpdate(context.get(), chunk.constData(), size_t(read)) != 1)
            return std::nullopt;
    }
    // The buffer fits the longest digest; SHA-256 writes 32 bytes, and length trims the rest.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (c.EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1)
        return std::nullopt;
    digest.resize(length);
    return digest;
}

std::expected<void, BundleMismatch> BundleVerifier::compare(const QString& source, const QString& copy) {
    // Said once here rather than as every file differing.
    if (const auto crypto = platform::cryptoLibrary(digestPurpose); !crypto)
        return std::unexpected(BundleMismatch{crypto.error().message});
    const fs::path sourceRoot = source.toStdString();
    const fs::path copyRoot = copy.toStdString();
    const auto sourceItems = listTree(sourceRoot);
    const auto copyItems = listTree(copyRoot);
    if (!sourceItems)
        return std::unexpected(
            BundleMismatch{QStringLiteral("The original application folder can't be read.")});
    if (!copyItems)
        return std::unexpected(
            BundleMismatch{QStringLiteral("The copied application folder can't be read.")});

    // Only this pass finds extra items in the copy, since the next one walks the source's names.
    for (const auto& [relative, item] : *copyItems) {
        if (!sourceItems->contains(relative))
            return std::unexpected(mismatch(relative));
    }
    for (const auto& [relative, item] : *sourceItems) {
        const auto found = copyItems->find(relative);
        if (found == copyItems->end() || found->second.type != item.type ||
            found->second.permissions != item.permissions)
            return std::unexpected(mismatch(relative));
        std::error_code error;
        // Targets are compared as stored, without following them, so a dangling link can still
        // match.
        if (item.type == fs::file_type::symlink) {
            const fs::path original = fs::read_symlink(sourceRoot / relative, error);
            const fs::path copied = fs::read_symlink(copyRoot / relative, error);
            if (error || original != copied)
                return std::unexpected(mismatch(relative));
        } else if (item.type == fs::file_type::regular) {
            // A file that can't be hashed on either side counts as different.
            const auto original = sha256(QString::fromStdString((sourceRoot / relative).string()));
            const auto copied = sha256(QString::fromStdString((copyRoot / relative).string()));
            if (!original || !copied || *original != *copied)
                return std::unexpected(mismatch(relative));
        }
    }
    return {};
}

} // namespace talvorn
