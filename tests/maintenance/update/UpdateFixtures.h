/*
 * Builds real signed inputs on disk for the update tests. A key pair held in memory signs at two
 * levels: makeApp signs the manifest inside an application folder, and releaseFor signs the
 * finished archive. In between, ZipBuilder packs the folder, and it must be closed or destroyed
 * before the archive is read, because size, digest and signature are taken from the bytes on disk.
 * The key id defaults to "test-key" throughout, so key, manifest and release match unless a test
 * changes one of them.
 */
#pragma once

#include "TALVORN/maintenance/update/AppInfo.h"
#include "TALVORN/maintenance/update/Release.h"
#include "TALVORN/maintenance/update/UpdateInstaller.h"
#include "TALVORN/maintenance/update/UpdateManifest.h"
#include "TALVORN/maintenance/update/UpdateSignature.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace talvorn::testing {

// An Ed25519 key pair made for one test; never written anywhere.
class TestSigningKey {
public:
    TestSigningKey()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    // The destructor frees m_key, so a copy would free the same key twice.
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QByteArray raw() const {
        QByteArray bytes(32, '\0');
        // OpenSSL reads this as the room available; 32 bytes is the length of an Ed25519 public
        // key.
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(bytes.data()), &length);
        return bytes;
    }
    // Signs in one call and returns Base64 text: the 64 signature bytes become 88 characters,
    // ending in "==".
    QByteArray sign(const QByteArray& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // The digest stays null because Ed25519 does its own hashing and OpenSSL accepts no
        // separate digest for it.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        return signature.toBase64();
    }
    UpdateTrustedKey trusted(const QString& id = QStringLiteral("test-key")) const { return {id, raw()}; }

private:
    EVP_PKEY* m_key;
};

// A ZIP written by libarchive, entry by entry, with any names (hostile ones too).
class ZipBuilder {
public:
    explicit ZipBuilder(const QString& path)
        : m_writer(archive_write_new()) {
        archive_write_set_format_zip(m_writer);
        archive_write_open_filename(m_writer, QFile::encodeName(path).constData());
    }
    // A ZIP's central directory is written on closing, so before that the file is not a complete
    // archive.
    ~ZipBuilder() { close(); }

    void file(const QString& name, const QByteArray& data, int mode = 0644) {
        add(name, AE_IFREG, mode, data, {});
    }
    void directory(const QString& name) { add(name, AE_IFDIR, 0755, {}, {}); }
    void link(const QString& name, const QString& target) { add(name, AE_IFLNK, 0777, {}, target); }
    // Every file of `folder`, under `prefix`, as it stands on disk.
    void tree(const QString& folder, const QString& prefix) {
        const std::optional<UpdateManifest> items = UpdateManifest::describe(folder);
        directory(prefix);
        // The signature folder is left out of a description but travels with the application.
        QDir signatureFolder(QDir(folder).filePath(UpdateManifest::folder));
        if (signatureFolder.exists()) {
            directory(prefix + '/' + UpdateManifest::folder);
            for (const QString& name : signatureFolder.entryList(QDir::Files)) {
                QFile in(signatureFolder.filePath(name));
                in.open(QIODevice::ReadOnly);
                file(prefix + '/' + UpdateManifest::folder + '/' + name, in.readAll());
            }
        }
        for (const UpdateManifest::Entry& entry : items->entries) {
            // With the prefix "TALVORN", the entry "bin/talvorn" is stored as
            // "TALVORN/bin/talvorn".
            const QString name = prefix + '/' + entry.path;
            if (entry.kind == UpdateManifest::Entry::Kind::directory) {
                directory(name);
            } else if (entry.kind == UpdateManifest::Entry::Kind::link) {
                link(name, entry.target);
            } else {
                QFile in(QDir(folder).filePath(entry.path));
                in.open(QIODevice::ReadOnly);
                // The described mode goes along, so a program with mode 0755 is recorded as
                // executable in the archive.
                file(name, in.readAll(), entry.mode);
            }
        }
    }
    void close() {
        if (!m_writer)
            return;
        archive_write_close(m_writer);
        archive_write_free(m_writer);
        // Null marks the archive as closed, so the destructor does not free the writer again after
        // an explicit close.
        m_writer = nullptr;
    }

private:
    void add(const QString& name, mode_t type, int mode, const QByteArray& data, const QString& target) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, mode_t(mode));
        // The size belongs to the header and so must be set before it is written; directories and
        // links pass empty data and get 0.
        archive_entry_set_size(entry, data.size());
        if (type == AE_IFLNK)
            archive_entry_set_symlink(entry, target.toUtf8().constData());
        archive_write_header(m_writer, entry);
        if (!data.isEmpty())
            archive_write_data(m_writer, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }

    archive* m_writer;
};

// Creates missing parent folders and replaces earlier content. The mode is set last, by chmod, so
// the umask does not narrow it and an existing file gets it too.
inline void writeBytes(const QString& path, const QByteArray& bytes, int mode = 0644) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// A file that cannot be opened gives an empty array, so a test comparing it with expected content
// fails instead of stopping here.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A TALVORN build folder: its identity, a real ELF program of this machine (a copy of /bin/true), and
// its manifest signed by `key`.
inline void makeApp(const QString& folder, const TestSigningKey& key, const QString& build = QStringLiteral("121"),
                    const QString& id = UpdateInstaller::applicationID,
                    const QString& keyId = QStringLiteral("test-key")) {
    QDir().mkpath(folder + "/bin");
    writeBytes(folder + "/bin/talvorn", readBytes(QStringLiteral("/bin/true")), 0755);
    writeBytes(folder + "/app-info.json",
               AppInfo{id, QStringLiteral("2.2"), build, QStringLiteral("bin/talvorn")}.encoded());
    // Described only after the program and app-info.json are in place, so that the manifest covers
    // both. The manifest and signature written below go into the folder that a description leaves
    // out.
    UpdateManifest manifest = *UpdateManifest::describe(folder);
    manifest.keyId = keyId;
    // Encoded once, so the bytes signed are exactly the bytes stored.
    const QByteArray bytes = manifest.encoded();
    writeBytes(folder + "/" + UpdateManifest::folder + "/" + UpdateManifest::manifestName, bytes);
    writeBytes(folder + "/" + UpdateManifest::folder + "/" + UpdateManifest::signatureName, key.sign(bytes));
}

// A release describing exactly `archive`, signed by `key`.
inline Release releaseFor(const QString& archive, const TestSigningKey& key, const QString& build = QStringLiteral("121")) {
    const QByteArray bytes = readBytes(archive);
    Release release;
    release.id = QStringLiteral("r") + build;
    release.version = QStringLiteral("2.2");
    release.build = build;
    release.url = QStringLiteral("https://127.0.0.1/TALVORN.zip");
    release.bytes = bytes.size();
    release.sha256 = UpdateSignature::sha256Hex(bytes);
    // The signature covers the whole archive, not its digest. It is plain Base64 text, so the
    // Latin-1 conversion loses nothing.
    release.signature = QString::fromLatin1(key.sign(bytes));
    release.keyId = QStringLiteral("test-key");
    return release;
}

} // namespace talvorn::testing
