/*
 * Turns a chosen path into one UninstallApplication, or into the first refusal it meets. A path
 * that does not end in ".desktop" is first matched to the entry that starts it; from then on both
 * kinds of choice take the same way through read(). That way goes from the entry's place and owner
 * to its text, then to the payload on disk, then to the names. The entry is stamped before its
 * bytes are read and looked up again at the end, so text, digest and stamp belong to one file. The
 * locations and the cancel flag are held by reference and pointer and must outlive the reader.
 */
#include "TALVORN/apps/uninstaller/UninstallApplicationReader.h"

#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"
#include "TALVORN/apps/uninstaller/UninstallFiles.h"
#include "TALVORN/apps/uninstaller/UninstallReservedNames.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Code = UninstallError::Code;
using Root = UninstallLocations::Root;

std::unexpected<UninstallError> fail(Code code) { return std::unexpected(UninstallError{code}); }

// The length counts UTF-8 bytes, as file systems do: "Go" has 2 and is refused, "Foo" has 3 and
// passes. A name equal to the id is dropped because bundleID carries it already. A slash or a
// leading dot could lead to another folder or a hidden one.
bool isValidNameVariant(const QString& name, const QString& id, const QStringList& userFolders) {
    const QByteArray utf8 = name.toUtf8();
    if (utf8.size() < 3 || utf8.size() > 255 || name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.'))
        || name.contains(QLatin1Char('/')) || name == id)
        return false;
    for (QChar c : name)
        if (c.category() == QChar::Other_Control || c.isNull())
            return false;
    return !UninstallReservedNames::isReserved(name, userFolders);
}

// The added slash keeps the match on whole path steps: "/opt/foo" contains "/opt/foo/bin" but not
// "/opt/foobar".
bool isOrContains(const QString& outer, const QString& inner) {
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// Whether the folder holds nothing but the program and the folders that lead down to it. A folder
// under the application folder is often shared (a "Tools" folder with several programs), and a
// portable app's folder can hold the user's data: anything there that the entry does not start
// belongs to someone else, so only then may the whole folder be the payload.
bool holdsOnlyProgram(const QString& folder, const QString& program) {
    // The program must lie below the folder, since the folder's length plus one slash is cut from
    // its path. For the folder ".../Foo" and the program ".../Foo/bin/foo" the steps are "bin" and
    // "foo": Foo may list only "bin", and bin only "foo".
    QString level = folder;
    const QStringList steps = program.mid(folder.size() + 1).split(QLatin1Char('/'));
    for (const QString& step : steps) {
        // Hidden and System bring in dot files, sockets and broken links, which would otherwise go
        // unnoticed and be taken along with the folder. A folder that cannot be listed gives an
        // empty list, which differs from the one step, so the answer is no.
        const QStringList entries =
            QDir(level).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries != QStringList{step})
            return false;
        level += QLatin1Char('/') + step;
    }
    return true;
}

} // namespace

UninstallApplicationReader::UninstallApplicationReader(const UninstallLocations& locations,
                                                       const std::atomic<bool>* cancelled)
    : m_locations(locations), m_cancelled(cancelled) {}

bool UninstallApplicationReader::isValidDottedIdentifier(const QString& identifier) {
    const QByteArray bytes = identifier.toUtf8();
    if (bytes.isEmpty() || bytes.size() > 255 || !bytes.contains('.'))
        return false;
    // The split keeps empty pieces, so a leading, trailing or doubled dot fails: "a..b" gives "a",
    // "" and "b".
    for (const QByteArray& piece : bytes.split('.')) {
        if (piece.isEmpty())
            return false;
        // Plain range tests do not depend on the locale, and the bytes of a non-ASCII letter fall
        // outside all of them.
        for (char c : piece)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                return false;
    }
    return true;
}

std::expected<QByteArray, UninstallError> UninstallApplicationReader::readSmallRegularFile(
    int folder, const QByteArray& name, qint64 limit, const std::atomic<bool>* cancelled) {
    // O_NONBLOCK keeps the open from hanging on a named pipe, and O_NOFOLLOW refuses a link in
    // place of the file.
    auto [fd, error] = UninstallFiles::openBeneath(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (!fd.valid())
        return fail(Code::identity);
    // The facts come from the open descriptor, so the file that is checked is the file that is
    // read. An empty file is refused here along with one over the limit.
    const auto [first, firstError] = UninstallFiles::status(fd.get(), {});
    if (!first || !first->isRegular() || first->size < 1 || first->size > limit)
        return fail(Code::identity);
    QByteArray bytes;
    char chunk[16'384];
    for (;;) {
        if (cancelled && cancelled->load())
            return fail(Code::cancelled);
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(Code::identity);
        if (got == 0)
            break;
        // The file can grow after its size was checked, so the limit is held against the bytes
        // really read as well.
        if (bytes.size() + got > limit)
            return fail(Code::identity);
        bytes.append(chunk, got);
    }
    // A write during the read shows as a different stamp on the same descriptor.
    const auto [second, secondError] = UninstallFiles::status(fd.get(), {});
    if (!second || second->stamp() != first->stamp())
        return fail(Code::changed);
    // A file replaced by a rename leaves the open descriptor unchanged, so the name is looked up
    // once more and must still lead to the same stamp.
    const auto [named, namedError] = UninstallFiles::status(folder, name);
    if (!named || named->stamp() != second->stamp())
        return fail(Code::changed);
    return bytes;
}

bool UninstallApplicationReader::isAppImage(int folder, const QByteArray& name) {
    auto [fd, error] = UninstallFiles::openBeneath(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (!fd.valid())
        return false;
    const auto [facts, factsError] = UninstallFiles::status(fd.get(), {});
    if (!facts || !facts->isRegular())
        return false;
    unsigned char head[11] = {};
    // A file shorter than 11 bytes gives a short read and counts as no AppImage. The read starts
    // at offset 0 whatever the descriptor's position.
    if (::pread(fd.get(), head, sizeof head, 0) != ssize_t(sizeof head))
        return false;
    // Bytes 0 to 3 are the ELF magic; bytes 8 to 10 are "AI" and the AppImage type, 1 or 2.
    return head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[8] == 'A' && head[9] == 'I'
        && (head[10] == 1 || head[10] == 2);
}

// Finds the menu entry for a chosen image by reading the entries and comparing their program with
// the image's path as plain text. No link is resolved here, so both must be spelled the same. No
// match and several matches give the same error.
std::expected<QString, UninstallError> UninstallApplicationReader::entryForAppImage(const QString& image) const {
    const UninstallLocations::Folder applications = m_locations.folder(Root::applications);
    if (!applications.usable())
        return fail(Code::identity);
    auto [folder, error] = UninstallFiles::openFolderPath(QFile::encodeName(applications.path));
    if (!folder.valid())
        return fail(Code::identity);
    // The folder was opened as a path only; its listing needs a descriptor that can be read.
    const int copy = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    DIR* stream = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!stream) {
        // After a successful fdopendir the stream owns the descriptor and closedir closes it; it
        // is closed by hand only when that call failed.
        if (copy >= 0)
            ::close(copy);
        return fail(Code::identity);
    }
    QList<QByteArray> names;
    while (dirent* entry = ::readdir(stream))
        if (QByteArray(entry->d_name).endsWith(".desktop") && names.size() < searchedEntryLimit)
            names.append(QByteArray(entry->d_name));
    ::closedir(stream);
    // readdir promises no order, so sorting makes the search run the same way each time.
    std::sort(names.begin(), names.end());
    QStringList matches;
    for (const QByteArray& name : names) {
        // An entry that cannot be read, or is over 64 KiB, is passed over, so one bad file does
        // not spoil the search.
        auto bytes = readSmallRegularFile(folder.get(), name, 65'536, m_cancelled);
        if (!bytes)
            continue;
        const auto entry = UninstallDesktopEntry::parse(*bytes);
        if (entry && entry->program() == image)
            matches.append(applications.path + QLatin1Char('/') + QFile::decodeName(name));
    }
    // One entry, or the choice is not clear enough to act on.
    if (matches.size() != 1)
        return fail(Code::identity);
    return matches.first();
}

// Each check returns at once with its own code, so the order decides which reason the user sees.
// Later steps rely on earlier ones: the text tests on paths need the cleaned path, and the payload
// needs a parsed entry.
std::expected<UninstallApplication, UninstallError> UninstallApplicationReader::read(const QString& chosen) const {
    if (m_cancelled && m_cancelled->load())
        return fail(Code::cancelled);
    if (m_locations.runningAsRoot)
        return fail(Code::superuser);
    const QString home = m_locations.home;
    const UninstallLocations::Folder applications = m_locations.folder(Root::applications);
    if (home.isEmpty() || !applications.usable())
        return fail(Code::chooseApplication);
    // Cleaning removes "..", "." and doubled slashes, so the prefix and suffix tests below see the
    // real steps. A relative path is refused, as it would depend on the working directory.
    const QString cleaned = QDir::cleanPath(chosen);
    if (!cleaned.startsWith(QLatin1Char('/')))
        return fail(Code::chooseApplication);
    QString entryPath = cleaned;
    if (!cleaned.endsWith(QStringLiteral(".desktop"))) {
        auto found = entryForAppImage(cleaned);
        if (!found)
            return std::unexpected(found.error());
        entryPath = *found;
    }

    // A direct child of the menu-entry folder, reached with no link on the way.
    const qsizetype slash = entryPath.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = entryPath.left(slash);
    const QString fileName = entryPath.mid(slash + 1);
    const auto canonicalFolder = UninstallFiles::canonical(QFile::encodeName(folderPath));
    // Two comparisons are needed: the resolved folder must be the applications folder, and the
    // path as given must already be spelled that way. A link to that folder passes the first and
    // fails the second.
    if (!canonicalFolder || QFile::decodeName(*canonicalFolder) != applications.path || folderPath != applications.path)
        return fail(Code::chooseApplication);
    auto [folder, folderError] = UninstallFiles::openFolderPath(QFile::encodeName(applications.path));
    if (!folder.valid())
        return fail(Code::unavailable);
    const QByteArray name = QFile::encodeName(fileName);
    const auto [first, firstError] = UninstallFiles::status(folder.get(), name);
    if (!first)
        return fail(firstError == ENOENT ? Code::notInstalled : Code::unavailable);
    // Flatpak links the menu entries it exports; such an entry is Flatpak's to remove, not ours.
    if (first->isLink()) {
        char target[4096];
        // readlinkat adds no terminating zero, so the target is viewed by the returned length.
        const ssize_t length = ::readlinkat(folder.get(), name.constData(), target, sizeof target);
        if (length > 0 && QByteArrayView(target, length).contains("/flatpak/"))
            return fail(Code::flatpakApplication);
    }
    // Links that were not recognised above end here, since a link is not a regular file. The entry
    // must also belong to the user and lie on a local file system.
    if (!first->isRegular() || first->uid != m_locations.user
        || UninstallFiles::isRemote(folder.get()))
        return fail(Code::chooseApplication);

    auto bytes = readSmallRegularFile(folder.get(), name, entryByteLimit, m_cancelled);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto entry = UninstallDesktopEntry::parse(*bytes);
    if (!entry || entry->value(QStringLiteral("Type")).trimmed() != QStringLiteral("Application")
        || entry->isTrue(QStringLiteral("Hidden")))
        return fail(Code::chooseApplication);
    // The path ends in ".desktop" whichever way it was found, so the cut is exact:
    // "org.example.App.desktop" gives "org.example.App". An entry such as "editor.desktop" has no
    // dot left in its id and is refused.
    const QString id = fileName.chopped(int(qstrlen(".desktop")));
    if (!isValidDottedIdentifier(id))
        return fail(Code::identity);

    // Managed elsewhere, or this program itself.
    if (id.compare(QStringLiteral("talvorn"), Qt::CaseInsensitive) == 0 || id.startsWith(QStringLiteral("app.talvorn.")))
        return fail(Code::protectedApplication);
    // A user's entry with the same file name as a system one overrides it, so the application
    // behind it is not the user's own.
    for (const QString& system : m_locations.systemApplicationFolders)
        if (UninstallFiles::status(AT_FDCWD, QFile::encodeName(system + QLatin1Char('/') + fileName)).first)
            return fail(Code::protectedApplication);
    const QString program = entry->program();
    const QString programName = program.section(QLatin1Char('/'), -1);
    // The Flatpak and Snap tests come before the path tests, because a bare command such as
    // "flatpak" has no leading slash and would otherwise be reported as an unclear identity.
    if (entry->has(QStringLiteral("X-Flatpak")) || programName == QStringLiteral("flatpak"))
        return fail(Code::flatpakApplication);
    if (entry->has(QStringLiteral("X-SnapInstanceName")))
        return fail(Code::protectedApplication);
    if (programName == QStringLiteral("snap")
        || program.startsWith(QStringLiteral("/snap/")))
        return fail(Code::protectedApplication);
    if (!program.startsWith(QLatin1Char('/')))
        return fail(Code::identity);
    if (!program.startsWith(home + QLatin1Char('/')))
        return fail(Code::protectedApplication);

    UninstallApplication app;
    app.url = entryPath;
    app.bundleID = id;
    // The id stands in only when the Name key is absent. A Name that is present but empty has 0
    // bytes and is refused.
    const QString displayName = entry->has(QStringLiteral("Name")) ? entry->value(QStringLiteral("Name")) : id;
    const qsizetype nameBytes = displayName.toUtf8().size();
    if (nameBytes < 1 || nameBytes > 512)
        return fail(Code::identity);
    app.name = displayName;
    const QString version = entry->value(QStringLiteral("X-AppImage-Version")).trimmed();
    app.version = version.left(100);
    app.hasEmbeddedServices = entry->isTrue(QStringLiteral("DBusActivatable"));

    // The payload: an AppImage anywhere in home, the program alone below a home application folder,
    // or the top folder there when it holds that program and nothing else.
    const auto canonicalProgram = UninstallFiles::canonical(QFile::encodeName(program));
    // The program's path must already be its resolved form. A link at any step would make the
    // payload a different file from the one the entry names.
    if (!canonicalProgram || QFile::decodeName(*canonicalProgram) != program)
        return fail(Code::chooseApplication);
    const QString programFolder = program.left(program.lastIndexOf(QLatin1Char('/')));
    auto [programParent, parentError] = UninstallFiles::openFolderPath(QFile::encodeName(programFolder));
    if (!programParent.valid())
        return fail(Code::chooseApplication);
    const QByteArray programFile = QFile::encodeName(programName);
    const auto [programFacts, programError] = UninstallFiles::status(programParent.get(), programFile);
    if (!programFacts || programFacts->uid != m_locations.user)
        return fail(Code::chooseApplication);
    bool found = false;
    // The first root that contains the program wins. With the root "~/Applications", the program
    // "~/Applications/Foo/bin/foo" has the top "~/Applications/Foo"; for "~/Applications/foo" the
    // top is the program itself, so the payload is the file.
    for (Root root : {Root::applicationFolder, Root::optFolder}) {
        const UninstallLocations::Folder appFolder = m_locations.folder(root);
        if (appFolder.usable() && program.startsWith(appFolder.path + QLatin1Char('/'))) {
            const QString top =
                appFolder.path + QLatin1Char('/') + program.mid(appFolder.path.size() + 1).section(QLatin1Char('/'), 0, 0);
            app.payloadIsFolder = top != program && holdsOnlyProgram(top, program);
            app.payload = app.payloadIsFolder ? top : program;
            found = true;
            break;
        }
    }
    if (!found) {
        // Outside the application folders only an AppImage counts, as it is a whole application in
        // one file. One lying directly in the home folder is refused.
        if (!isAppImage(programParent.get(), programFile) || programFolder == home)
            return fail(Code::chooseApplication);
        app.payload = program;
    }
    // The earlier owner check covered the program alone; once the payload widens to its folder,
    // that folder needs the same check.
    if (app.payloadIsFolder) {
        const auto [payloadFacts, payloadError] = UninstallFiles::status(AT_FDCWD, QFile::encodeName(app.payload));
        if (!payloadFacts || !payloadFacts->isDirectory() || payloadFacts->uid != m_locations.user)
            return fail(Code::chooseApplication);
    }
    // A payload is refused when it is one of TALVORN's own programs or a folder that holds one.
    for (const QString& own : m_locations.ownPrograms)
        if (isOrContains(app.payload, own))
            return fail(Code::protectedApplication);

    QStringList variants;
    // The order sets the priority, and repeats are dropped. The name "Foo" with the window class
    // "foo" gives "Foo" and "foo" if neither is reserved; the lower-case form is then a repeat.
    for (const QString& candidate : {displayName, entry->value(QStringLiteral("StartupWMClass")).trimmed(),
                                     displayName.toLower()})
        if (!variants.contains(candidate) && isValidNameVariant(candidate, id, m_locations.userFolderNames)
            && variants.size() < 3)
            variants.append(candidate);
    app.nameVariants = variants;

    // The payload checks take time, so the entry must still carry the stamp it had before its
    // bytes were read.
    const auto [again, againError] = UninstallFiles::status(folder.get(), name);
    if (!again || again->stamp() != first->stamp())
        return fail(Code::changed);
    app.stamp = first->stamp();
    app.metadataDigest = platform::sha256Digest(*bytes, "checking an application's menu entry");
    // Numbers are stored as text because a JSON number is often read as a double, which is exact
    // only up to 2^53, and an inode may be larger.
    QJsonObject reference{{QStringLiteral("path"), entryPath},
                          {QStringLiteral("device"), QString::number(first->device)},
                          {QStringLiteral("inode"), QString::number(first->inode)},
                          {QStringLiteral("birthSeconds"), QString::number(first->birthSeconds)},
                          {QStringLiteral("birthNanoseconds"), QString::number(first->birthNanoseconds)}};
    app.bookmark = QJsonDocument(reference).toJson(QJsonDocument::Compact);
    return app;
}

} // namespace talvorn
