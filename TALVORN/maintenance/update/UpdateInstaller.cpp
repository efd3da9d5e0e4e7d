/*
 * Checks a downloaded archive, unpacks it, checks the unpacked copy again by its own signed
 * manifest, and builds the shell command that later swaps it for the running copy. Control runs
 * from `verify` to `stage` and, with the resulting Staged, to `swapCommand`. `stage` looks at
 * neither the archive's hash nor its signature, so `verify` must have passed first. The trusted
 * keys are the only state, and the checks that use them are const. A refusal comes back as an
 * UpdateFailure, and `stage` leaves its half-filled folder for the caller to remove.
 */
#include "TALVORN/maintenance/update/UpdateInstaller.h"

#include "platform/files/FileDescriptor.h"
#include "platform/libraries/ArchiveLibrary.h"

#include "TALVORN/maintenance/update/UpdateManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <elf.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Kind = UpdateFailure::Kind;

// The maker's release-signing public key.
constexpr const char* compiledReleaseKey = "gKqmVZb4wM0JQITMP1ZGuM94NnO96hCdjqe9PgkKOHE=";
// An unpacked update larger than this is no release of ours, whatever the archive claims.
constexpr la_int64_t largestUnpacked = la_int64_t(4) << 30;

// Lets a check refuse in one expression, whatever value type its std::expected carries.
std::unexpected<UpdateFailure> failure(Kind kind) {
    return std::unexpected(UpdateFailure{kind});
}

using Descriptor = platform::FileDescriptor;

// Uses lstat, so a link whose target is gone still counts as existing. That matters to
// `backupLocation`, where such a link occupies the name just as a file would.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A small file inside a folder being checked, never through a link at its name.
std::optional<QByteArray> readPlainFile(const QString& path, qsizetype limit) {
    // With O_NONBLOCK, opening a named pipe does not wait for a writer; the S_ISREG test then
    // refuses it. Type and size are read from the open descriptor, so they describe the same file
    // that is read below, even if the name is replaced meanwhile.
    Descriptor file = Descriptor::open(path, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return std::nullopt;
    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // pread may deliver less than asked, so the loop goes on from `done`. A result of 0 before the
    // stated size means the file shrank, and gives nothing rather than a buffer with an
    // uninitialized tail.
    while (done < data.size()) {
        const ssize_t got = ::pread(file.get(), data.data() + done, size_t(data.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return data;
}


// Looks at whole path parts: "lib/..data" passes, while "lib/../x" is refused even though it would
// stay inside the folder. An empty name and a leading slash are refused first, because skipping
// empty parts would hide both.
bool isPlainRelative(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Unpacks a ZIP into `into`, keeping permission bits and links. Entries that climb out, absolute
// names, paths through links, hard links and special files refuse the whole archive.
// Without libarchive nothing is unpacked, and the reason is logged.
bool unpack(const QString& archivePath, const QString& into) {
    const auto library = platform::archiveLibrary();
    if (!library) {
        qWarning("%s", qPrintable(library.error().message));
        return false;
    }
    const platform::ArchiveFunctions& lib = **library;
    // The library's own free functions serve as deleters, so each early return below releases both
    // handles. Files already written stay in `into`.
    std::unique_ptr<archive, int (*)(archive*)> reader(lib.archive_read_new(), lib.archive_read_free);
    std::unique_ptr<archive, int (*)(archive*)> writer(lib.archive_write_disk_new(), lib.archive_write_free);
    if (!reader || !writer)
        return false;
    // ZIP is the only format enabled, so an archive of another kind fails at its first header.
    lib.archive_read_support_format_zip(reader.get());
    lib.archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
    // Every entry is placed under the folder by its checked relative name, so the written path is
    // absolute; the folder's own path is resolved first, so no link in it trips the link check.
    const QString root = QFileInfo(into).canonicalFilePath();
    if (root.isEmpty())
        return false;
    if (lib.archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return false;
    la_int64_t unpacked = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int header = lib.archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header != ARCHIVE_OK)
            return false;
        const char* raw = lib.archive_entry_pathname(entry);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const mode_t type = lib.archive_entry_filetype(entry);
        // Links are let through here with their targets unread; `checkCodeSignature` judges those
        // once the whole folder is unpacked. Hard links need a test of their own, since their file
        // type does not tell them apart from regular files.
        if (!isPlainRelative(name) || lib.archive_entry_hardlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK))
            return false;
        const QByteArray target = QFile::encodeName(QDir(root).filePath(name));
        lib.archive_entry_set_pathname(entry, target.constData());
        // Only the owner's and the everyone bits: no set-id bit comes from a download.
        lib.archive_entry_set_perm(entry, lib.archive_entry_perm(entry) & 0777);
        if (lib.archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return false;
        // Folders and symbolic links are complete with their header; only regular files have data
        // to copy.
        if (type != AE_IFREG)
            continue;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int read = lib.archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read != ARCHIVE_OK)
                return false;
            // Counts the bytes really unpacked, summed over all entries, not the sizes their
            // headers state. Two files of 3 GiB and 2 GiB are thus refused partway through the
            // second, when the sum passes 4 GiB, and before the block that crosses the limit is
            // written.
            unpacked += la_int64_t(size);
            if (unpacked > largestUnpacked)
                return false;
            if (lib.archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return false;
        }
        if (lib.archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return false;
    }
    // Closing is a step that can fail: libarchive puts off some work until then, such as the final
    // permissions and times of folders, so its result decides the outcome too.
    return lib.archive_write_close(writer.get()) == ARCHIVE_OK;
}

// A build as the folder states it: decimal digits with an optional sign, nothing around them.
std::optional<qint64> strictBuild(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // The pattern does not bound the length, so the conversion must still report overflow: "+42"
    // gives 42, "42b" fails the pattern, and "9223372036854775808", one above the largest qint64,
    // fails here.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The pointer size of this build picks the ELF class an update's executable must have: 8 bytes
// means ELFCLASS64. The machine is chosen next to it, because x86-64 and AArch64 share that class
// and differ only there.
constexpr unsigned char hostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if defined(__x86_64__)
constexpr quint16 hostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr quint16 hostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr quint16 hostMachine = EM_386;
#elif defined(__arm__)
constexpr quint16 hostMachine = EM_ARM;
#else
constexpr quint16 hostMachine = EM_NONE;
#endif

} // namespace

// A compiled key that does not decode becomes an empty one instead of failing construction;
// `trusts` and `verify` then put it to isValidPublicKey like any other key.
UpdateInstaller::UpdateInstaller()
    : UpdateInstaller(QList<UpdateTrustedKey>{
          {releaseKeyID, UpdateSignature::decodeBase64(compiledReleaseKey).value_or(QByteArray())}}) {}

UpdateInstaller::UpdateInstaller(QList<UpdateTrustedKey> keys)
    : m_keys(std::move(keys)) {}

UpdateInstaller UpdateInstaller::withKeysForTesting(QList<UpdateTrustedKey> keys) {
    return UpdateInstaller(std::move(keys));
}

// The same key test that `verify` starts with, but without an archive, so it can be asked before
// anything is downloaded.
bool UpdateInstaller::trusts(const Release& release) const {
    const auto key = UpdateSignature::find(m_keys, release.keyId);
    return key && UpdateSignature::isValidPublicKey(key->raw);
}

std::expected<void, UpdateFailure> UpdateInstaller::checkReplaceable(const QString& app, const QString& appImageMount) {
    // Cleaning drops a trailing slash, which would otherwise make the folder its own parent:
    // "/opt/T/" becomes "/opt/T", with the parent "/opt".
    const QString clean = QDir::cleanPath(app);
    if (!appImageMount.isEmpty()) {
        const QString mount = QDir::cleanPath(appImageMount);
        // The added slash keeps the match to whole names: with the mount "/tmp/m1", "/tmp/m1/usr"
        // is inside it and "/tmp/m12" is not.
        if (clean == mount || clean.startsWith(mount + QLatin1Char('/')))
            return failure(Kind::translocated);
    }
    const QString parent = QFileInfo(clean).path();
    const QByteArray parentPath = QFile::encodeName(parent);
    const QByteArray appPath = QFile::encodeName(clean);
    // Renaming an entry needs write and search permission on the folder that holds it. AT_EACCESS
    // asks for the effective user, the one the kernel goes by for the move itself.
    if (::faccessat(AT_FDCWD, parentPath.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return failure(Kind::cannotReplace);
    // Moving a folder to another parent rewrites its "..": the folder itself must be writable too.
    if (::faccessat(AT_FDCWD, appPath.constData(), W_OK, AT_EACCESS) != 0)
        return failure(Kind::cannotReplace);
    struct stat parentInfo {}, appInfo {};
    // The parent is followed through links, but the copy is not: a move acts on the name itself,
    // so the owner of that very item counts in the sticky test.
    if (::stat(parentPath.constData(), &parentInfo) != 0 || ::lstat(appPath.constData(), &appInfo) != 0)
        return failure(Kind::cannotReplace);
    // In a sticky folder only the owner of the folder or of the item may remove it.
    const uid_t self = ::geteuid();
    // For user 1000, a sticky parent owned by root and a copy owned by user 1001 mean refusal; if
    // 1000 owns either one, or the user is root, the move is possible.
    if ((parentInfo.st_mode & S_ISVTX) && self != 0 && self != parentInfo.st_uid && self != appInfo.st_uid)
        return failure(Kind::cannotReplace);
    return {};
}

// Goes from cheap to costly: key, stated size, real size, hash, signature. The size limit comes
// before the buffer is allocated, because the whole archive is held in memory for hashing and for
// the signature.
std::expected<void, UpdateFailure> UpdateInstaller::verify(const QString& archive, const Release& release) const {
    const auto key = UpdateSignature::find(m_keys, release.keyId);
    if (!key || !UpdateSignature::isValidPublicKey(key->raw))
        return failure(Kind::untrustedKey);
    if (release.bytes < 0 || release.bytes > largestArchive)
        return failure(Kind::badDownload);
    Descriptor file = Descriptor::open(archive, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != release.bytes)
        return failure(Kind::badDownload);
    QByteArray data(qsizetype(release.bytes), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t got = ::pread(file.get(), data.data() + done, size_t(data.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return failure(Kind::badDownload);
        done += got;
    }
    char extra = 0;
    // One more byte is asked for at the end, and must not be there: a file that grew after fstat
    // is refused instead of being judged by its first part.
    if (::pread(file.get(), &extra, 1, done) != 0)
        return failure(Kind::badDownload);
    // Hash before signature separates the two messages: damaged bytes are reported as a bad
    // download worth retrying, and only an archive that matches its stated hash can fail as
    // badSignature. Lower-casing lets the release write its hex digits either way.
    if (UpdateSignature::sha256Hex(data) != release.sha256.toLower())
        return failure(Kind::badDownload);
    const std::optional<QByteArray> signature = UpdateSignature::decodeBase64(release.signature.toUtf8());
    if (!signature || !UpdateSignature::verify(key->raw, data, *signature))
        return failure(Kind::badSignature);
    return {};
}

std::expected<UpdateInstaller::Staged, UpdateFailure> UpdateInstaller::stage(const QString& archive,
                                                                             const Release& release,
                                                                             const QString& staging) const {
    // Leftovers of an earlier attempt must go first: `unpack` does not overwrite existing files,
    // and an old folder left here would be counted among the candidates below.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return failure(Kind::other);
    if (!unpack(archive, staging))
        return failure(Kind::badDownload);

    QStringList apps;
    for (const QFileInfo& entry : QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (exists(QDir(entry.filePath()).filePath(AppInfo::fileName)))
            apps.append(entry.filePath());
    }
    // Exactly one top-level folder may carry the info file. With none there is nothing to install,
    // and with two the choice would be a guess. Links to folders are not counted.
    if (apps.size() != 1)
        return failure(Kind::badApp);
    const QString app = apps.first();
    const std::optional<AppInfo> info = AppInfo::read(app);
    if (!info || info->id != applicationID)
        return failure(Kind::badApp);
    const std::optional<qint64> build = strictBuild(info->build);
    // Ties the unpacked copy to the offered release: when build 120 was offered, a folder that
    // states 119 is refused, however well it is signed.
    if (!build || *build != release.buildNumber())
        return failure(Kind::badApp);
    if (auto signed_ = checkCodeSignature(app); !signed_)
        return std::unexpected(signed_.error());
    // Comes last, so the executable's headers are parsed only after the folder has matched its
    // signed manifest.
    if (auto runs = assessWithGatekeeper(app, info->executable); !runs)
        return std::unexpected(runs.error());
    return Staged{app, info->shortVersion, release.buildNumber(), info->executable};
}

// Works in two steps: the signature proves the manifest, then the manifest proves the folder. The
// signature is checked over the manifest's bytes as read, not over a re-encoded form, so the
// formatting of the file counts as well.
std::expected<void, UpdateFailure> UpdateInstaller::checkCodeSignature(const QString& app) const {
    const QString folder = QDir(app).filePath(UpdateManifest::folder);
    const auto manifestBytes = readPlainFile(QDir(folder).filePath(UpdateManifest::manifestName),
                                             UpdateManifest::largestManifest);
    const auto signatureText = readPlainFile(QDir(folder).filePath(UpdateManifest::signatureName), 1024);
    if (!manifestBytes || !signatureText)
        return failure(Kind::badApp);
    const std::optional<UpdateManifest> manifest = UpdateManifest::decode(*manifestBytes);
    const std::optional<QByteArray> signature = UpdateSignature::decodeBase64(signatureText->trimmed());
    const auto key = manifest ? UpdateSignature::find(m_keys, manifest->keyId) : std::nullopt;
    if (!manifest || !signature || !key || !UpdateSignature::verify(key->raw, *manifestBytes, *signature))
        return failure(Kind::badApp);
    const std::optional<UpdateManifest> present = UpdateManifest::describe(app);
    if (!present)
        return failure(Kind::badApp);
    QList<UpdateManifest::Entry> expected = manifest->entries;
    // The lists are compared position by position, so the signed entries are put in path order
    // first. A file that is missing, added or changed makes them differ.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    for (UpdateManifest::Entry& entry : expected) {
        // The mode signed for a link is replaced by 0, so whatever the manifest states there plays
        // no part in the comparison.
        if (entry.kind == UpdateManifest::Entry::Kind::link)
            entry.mode = 0;
        entry.sha256 = entry.sha256.toLower();
    }
    if (expected != present->entries)
        return failure(Kind::badApp);
    for (const UpdateManifest::Entry& entry : present->entries) {
        if (entry.kind != UpdateManifest::Entry::Kind::link)
            continue;
        if (entry.target.startsWith(QLatin1Char('/')))
            return failure(Kind::badApp);
        // Resolves the target by text, from the link's own folder. For "lib/a.so", the target
        // "../share/a" gives "share/a" and stays inside, while "../../etc" gives "../etc" and is
        // refused.
        const QString resolved = QDir::cleanPath(QFileInfo(entry.path).path() + QLatin1Char('/') + entry.target);
        if (resolved == QLatin1String("..") || resolved.startsWith(QLatin1String("../")))
            return failure(Kind::badApp);
    }
    return {};
}

// Judges whether the executable can start here by reading its ELF headers; nothing is run. It has
// to be a regular file with the owner's execute bit, of this build's class.
std::expected<void, UpdateFailure> UpdateInstaller::assessWithGatekeeper(const QString& app, const QString& executable) {
    const QString path = QDir(app).filePath(executable);
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
        return failure(Kind::notNotarized);
    unsigned char ident[EI_NIDENT] = {};
    if (::pread(file.get(), ident, sizeof ident, 0) != ssize_t(sizeof ident) || ident[EI_MAG0] != ELFMAG0 ||
        ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 || ident[EI_MAG3] != ELFMAG3 ||
        ident[EI_CLASS] != hostClass)
        return failure(Kind::notNotarized);
    if constexpr (hostClass == ELFCLASS64) {
        Elf64_Ehdr header {};
        // The entry size must equal Elf64_Phdr, because the loop steps by that struct. With a
        // table at offset 64 and entries of 56 bytes, entry 2 is read at 64 + 2 × 56 = 176.
        if (::pread(file.get(), &header, sizeof header, 0) != ssize_t(sizeof header) || header.e_machine != hostMachine ||
            header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 4096)
            return failure(Kind::notNotarized);
        for (int i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr program {};
            if (::pread(file.get(), &program, sizeof program, off_t(header.e_phoff + quint64(i) * sizeof program)) !=
                ssize_t(sizeof program))
                return failure(Kind::notNotarized);
            // PT_INTERP names the dynamic loader. If that loader is absent on this system, the
            // kernel cannot start the program, even though its machine type fits. An executable
            // without this entry, such as a static one, passes.
            if (program.p_type != PT_INTERP)
                continue;
            if (program.p_filesz < 2 || program.p_filesz > 4096)
                return failure(Kind::notNotarized);
            QByteArray interpreter(qsizetype(program.p_filesz), '\0');
            if (::pread(file.get(), interpreter.data(), size_t(program.p_filesz), off_t(program.p_offset)) !=
                ssize_t(program.p_filesz))
                return failure(Kind::notNotarized);
            // The stored path ends with a zero byte, which is cut off here; a path that is empty
            // after the cut is refused.
            interpreter.truncate(interpreter.indexOf('\0') < 0 ? interpreter.size() : interpreter.indexOf('\0'));
            if (interpreter.isEmpty() || ::access(interpreter.constData(), X_OK) != 0)
                return failure(Kind::notNotarized);
        }
    }
    return {};
}

QString UpdateInstaller::userTrash() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash"));
}

// An item in the trash is a pair, the file and its ".trashinfo", so a name is free only when both
// are. For version 1.4 at second 1700000000 the tries are "TALVORN 1.4", "TALVORN 1.4 1700000000",
// then "TALVORN 1.4 1700000000 2" and so on up to 100.
QString UpdateInstaller::backupLocation(const QString& trash, const QString& version, const QDateTime& now) {
    const QDir files(QDir(trash).filePath(QStringLiteral("files")));
    const QDir info(QDir(trash).filePath(QStringLiteral("info")));
    const auto free = [&](const QString& name) {
        return !exists(files.filePath(name)) && !exists(info.filePath(name + QStringLiteral(".trashinfo")));
    };
    const QString first = QStringLiteral("TALVORN ") + version;
    if (free(first))
        return files.filePath(first);
    const QString timed = first + QLatin1Char(' ') + QString::number(now.toSecsSinceEpoch());
    // A taken name is never used: the old copy would replace that item or land inside it.
    for (int counter = 1; counter <= 100; ++counter) {
        const QString name = counter == 1 ? timed : timed + QLatin1Char(' ') + QString::number(counter);
        if (free(name))
            return files.filePath(name);
    }
    // With all of them taken, a taken name is returned; `swapScript` looks at the backup name
    // again before it moves anything.
    return files.filePath(timed);
}

// Both values go into one arg() call. Chained calls would take the "%2C" of an encoded comma in
// the path for the marker %2. Slashes stay as they are, so "/home/a b" is written "/home/a%20b".
QString UpdateInstaller::trashInfo(const QString& original, const QDateTime& when) {
    return QStringLiteral("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(original, "/")),
             when.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

// `start` uses exec, so no later step runs after it. The process state is read after the last ") "
// of the stat line, since a program's name may itself hold spaces and brackets: "12 (a) b) S 1"
// gives "S". If the staged copy cannot be moved in, the trash note is deleted and the backup moved
// back before the start.
QString UpdateInstaller::swapScript() {
    // Waits (a zombie counts as gone) at most 300 × 0.2 s; then nothing moves and nothing opens. A
    // backup name that is taken, a move that did not happen or a missing staged copy reopen the old
    // copy untouched; "-T -n" never lets a move replace an item or land inside a folder.
    return QStringLiteral(
        "pid=$1; current=$2; staged=$3; backup=$4; info=$5; infotext=$6; program=$7; "
        "alive() { /bin/kill -0 \"$1\" 2>/dev/null || return 1; "
        "state=; read -r state 2>/dev/null <\"/proc/$1/stat\" || return 0; "
        "state=${state##*) }; case ${state%% *} in Z|X) return 1;; esac; return 0; }; "
        "start() { exec \"$current/$program\" </dev/null >/dev/null 2>&1; }; "
        "n=0; while alive \"$pid\"; do n=$((n + 1)); [ \"$n\" -gt 300 ] && exit 1; /bin/sleep 0.2; done; "
        "[ -d \"$staged\" ] || start; "
        "if [ -e \"$backup\" ] || [ -L \"$backup\" ] || [ -e \"$info\" ]; then start; fi; "
        "/bin/mkdir -p \"${backup%/*}\" \"${info%/*}\" 2>/dev/null; "
        "/bin/mv -T -n \"$current\" \"$backup\" 2>/dev/null; "
        "if [ -e \"$current\" ] || [ ! -e \"$backup\" ]; then start; fi; "
        "( set -C; printf '%s' \"$infotext\" >\"$info\" ) 2>/dev/null; "
        "if /bin/mv -T -n \"$staged\" \"$current\" 2>/dev/null && [ -d \"$current\" ]; then start; fi; "
        "/bin/rm -f \"$info\"; /bin/mv -T -n \"$backup\" \"$current\"; start");
}

UpdateInstaller::SwapCommand UpdateInstaller::swapCommand(const Staged& staged, qint64 processID, const QString& current,
                                                          const QString& backup, const QString& trash,
                                                          const QDateTime& now) {
    const QString info = QDir(QDir(trash).filePath(QStringLiteral("info")))
                             .filePath(QFileInfo(backup).fileName() + QStringLiteral(".trashinfo"));
    // The text after the script becomes $0, so the process number is $1 and the executable $7;
    // this order must match the assignments at the head of `swapScript`. Paths travel as
    // arguments, never inside the script text, so spaces and quotes in them are not read as shell
    // syntax.
    return {QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), swapScript(), QStringLiteral("talvorn-update"), QString::number(processID), current,
             staged.app, backup, info, trashInfo(current, now), staged.executable}};
}

} // namespace talvorn
