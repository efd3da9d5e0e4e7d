/*
 * Opens links, local items and applications, and reports each outcome through a future. A web link
 * goes straight to the default handler. A local item is examined and judged on the worker thread,
 * then handed over in m_context's thread if its path still names the examined file. An application
 * is validated and its command read on the worker, then started from m_context's thread. A shared
 * promise travels with each request, and cancellation is checked again at each change of thread.
 */
#include "TALVORN/kit/LocalItemOpener.h"

#include "TALVORN/kit/DefaultApplicationLookup.h"
#include "TALVORN/kit/DesktopEntryCommand.h"
#include "TALVORN/kit/RegularFileReader.h"
#include "platform/processes/ProcessLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPromise>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Outcome = LocalItemOpening::Outcome;
using Promise = std::shared_ptr<QPromise<Outcome>>;

// Measured on the fully encoded URL, so an "é" in a path counts as six bytes ("%C3%A9").
constexpr qsizetype maximumLinkBytes = 8192;
// Enough of a file to see an ELF header or a "#!" line, and for the MIME sniffing of launchers.
constexpr qint64 headerBytes = 4096;
// 1,048,576 bytes: the limit given to the reader for a handler's desktop entry.
constexpr qint64 maximumEntryBytes = 1 << 20;

// Types that are programs or launchers whatever opens them; a type that inherits one is one too.
const QStringList& launcherTypes() {
    static const QStringList types = {
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/vnd.appimage"),
    };
    return types;
}

// Kept out of launcherTypes() because script types can descend from both this type and text/plain;
// decide() refuses it only when text/plain is absent.
const QString executableType = QStringLiteral("application/x-executable");
const QString textType = QStringLiteral("text/plain");

// Programs that run the file they are given: language runtimes, interpreters, shells, emulators.
const QStringList& runtimePrograms() {
    static const QStringList programs = {
        QStringLiteral("java"),    QStringLiteral("javaw"),     QStringLiteral("wine"),
        QStringLiteral("mono"),    QStringLiteral("dotnet"),    QStringLiteral("python"),
        QStringLiteral("pypy"),    QStringLiteral("perl"),      QStringLiteral("ruby"),
        QStringLiteral("node"),    QStringLiteral("nodejs"),    QStringLiteral("deno"),
        QStringLiteral("bun"),     QStringLiteral("php"),       QStringLiteral("lua"),
        QStringLiteral("luajit"),  QStringLiteral("tclsh"),     QStringLiteral("wish"),
        QStringLiteral("gjs"),     QStringLiteral("pwsh"),      QStringLiteral("sh"),
        QStringLiteral("bash"),    QStringLiteral("dash"),      QStringLiteral("zsh"),
        QStringLiteral("ksh"),     QStringLiteral("mksh"),      QStringLiteral("csh"),
        QStringLiteral("tcsh"),    QStringLiteral("fish"),      QStringLiteral("busybox"),
        QStringLiteral("Rscript"), QStringLiteral("julia"),     QStringLiteral("guile"),
        QStringLiteral("racket"),  QStringLiteral("osascript"),
    };
    return programs;
}

// "python3.11" → "python", "wine64" → "wine", "java-17" → "java": a name less its version.
QString withoutVersion(const QString& name) {
    // Anchored at the end, so digits inside a name stay. A name made of digits alone would become
    // empty and is returned whole instead.
    static const QRegularExpression version(QStringLiteral("[-_.]?[0-9][0-9._-]*$"));
    QString bare = name;
    bare.remove(version);
    return bare.isEmpty() ? name : bare;
}

// Keeps the examined item open, so that its identity cannot be reused while it waits to be handed
// over.
class HeldItem final {
public:
    // Takes ownership of the descriptor and closes it on destruction; copying is deleted because
    // two owners would close the same number twice.
    explicit HeldItem(int fd)
        : m_fd(fd) {}
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;
    ~HeldItem() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const { return m_fd; }
    // Whether `path` (links followed) still names the held file.
    bool stillAt(const QString& path) const {
        // Device and inode together identify a file, and the open descriptor keeps the inode from
        // being reused, so a match means the same file and not a later one with the same number.
        struct stat held {};
        struct stat named {};
        return m_fd >= 0 && ::fstat(m_fd, &held) == 0 &&
               ::stat(QFile::encodeName(path).constData(), &named) == 0 && held.st_dev == named.st_dev &&
               held.st_ino == named.st_ino;
    }

private:
    int m_fd;
};

// What the worker passes on: the facts for decide() and the open item for the later identity
// check. `held` is null when nothing could be opened.
struct Examined {
    LocalItemOpener::Facts facts;
    std::shared_ptr<HeldItem> held;
};

// Gathers the facts about the item at `path` from one descriptor: its kind, mode and start come from
// the open file itself. Unreadable files are held by an O_PATH descriptor and typed by name.
Examined examine(const QString& path, const LocalItemOpener::HandlerLookup& lookup) {
    using Kind = LocalItemOpener::Facts::Kind;
    Examined result;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    bool readable = fd >= 0;
    // O_PATH needs no read permission on the file itself, so an unreadable item still gets a kind,
    // a mode and an identity. Errors other than EACCES are not retried.
    if (fd < 0 && errno == EACCES)
        fd = ::open(native.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return result; // missing: a dangling link, or nothing at all
    // Owned from here on, so the early returns below close nothing by hand.
    result.held = std::make_shared<HeldItem>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return result;
    if (S_ISDIR(info.st_mode)) {
        result.facts.kind = Kind::folder;
        result.facts.types = {QStringLiteral("inode/directory")};
    } else if (!S_ISREG(info.st_mode)) {
        // Devices, sockets and FIFOs: nothing is read from them, and decide() refuses the kind.
        result.facts.kind = Kind::special;
        return result;
    } else {
        result.facts.kind = Kind::regularFile;
        // One execute bit for owner, group or others is enough: 0644 gives false, 0755 and 0610
        // give true.
        result.facts.executableBit = info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
        result.facts.suffix = QFileInfo(path).suffix().toLower();
        QByteArray header;
        if (readable) {
            header.resize(headerBytes);
            qint64 done = 0;
            // A read may return less than asked or be interrupted by a signal, so it repeats until
            // the header is full, the file ends or an error comes. A 300-byte file leaves `done`
            // at 300, and the buffer is cut to that.
            while (done < headerBytes) {
                const ssize_t got = ::read(fd, header.data() + done, static_cast<size_t>(headerBytes - done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                done += got;
            }
            header.resize(done);
        }
        // The literal is split because "E" is a hex digit and would be taken into the \x7f escape.
        // An unreadable file has an empty header and so never matches.
        result.facts.programHeader = header.startsWith("\x7f"
                                                       "ELF");
        const QMimeDatabase database;
        const QMimeType type = readable ? database.mimeTypeForFileNameAndData(path, header)
                                        : database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        // The type's own name comes first, then its ancestors, which lets decide() catch a type
        // that merely inherits a launcher type.
        result.facts.types = QStringList{type.name()} + type.allAncestors();
    }
    // Folders get a handler lookup too, by "inode/directory".
    if (lookup)
        result.facts.handler = lookup(result.facts.types);
    return result;
}

Promise startedPromise() {
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    return promise;
}

// For outcomes known at once: the future is already finished when the caller gets it.
QFuture<Outcome> finished(Outcome outcome) {
    QPromise<Outcome> promise;
    promise.start();
    promise.addResult(std::move(outcome));
    promise.finish();
    return promise.future();
}

// A cancelled promise takes no result but is still finished, as whoever waits on the future would
// otherwise wait on.
void finish(const Promise& promise, Outcome outcome) {
    if (!promise->isCanceled())
        promise->addResult(std::move(outcome));
    promise->finish();
}

bool localFileUrl(const QUrl& url) {
    return url.isLocalFile() && (url.host().isEmpty() || url.host() == QStringLiteral("localhost"));
}

} // namespace

// Judges from the facts alone, without touching the disk; the first refusal wins. An empty value
// means the item may be opened. A regular file must pass the program checks before its handler is
// looked at, while a folder goes straight to the handler.
LocalItemOpener::Outcome LocalItemOpener::decide(const Facts& facts) {
    switch (facts.kind) {
    case Facts::Kind::missing:
        return std::unexpected(LocalOpenError::missingItem());
    case Facts::Kind::special:
        return std::unexpected(LocalOpenError::unsupportedURL());
    case Facts::Kind::folder:
        break;
    case Facts::Kind::regularFile: {
        // Each sign suffices by itself: a plain text file with an execute bit is refused as a
        // program.
        if (facts.executableBit || facts.programHeader || facts.suffix == QStringLiteral("desktop"))
            return std::unexpected(LocalOpenError::refusedProgram());
        for (const QString& type : facts.types) {
            if (launcherTypes().contains(type))
                return std::unexpected(LocalOpenError::refusedProgram());
        }
        // A program that is no text; a script is text and its application decides.
        if (facts.types.contains(executableType) && !facts.types.contains(textType))
            return std::unexpected(LocalOpenError::refusedProgram());
        break;
    }
    }
    if (!facts.handler)
        return std::unexpected(LocalOpenError::noHandler());
    // A runtime as handler would run the file instead of showing it.
    if (isRuntime(*facts.handler))
        return std::unexpected(LocalOpenError::refusedProgram());
    return {};
}

// `command` is split into arguments, program first. The directory and version are dropped before
// the lookup: "/usr/bin/python3.11" becomes "python3.11", then "python", which is listed.
bool LocalItemOpener::isRuntime(const QStringList& command) {
    if (command.isEmpty())
        return false;
    QString program = QFileInfo(command.front()).fileName();
    if (program == QStringLiteral("env")) {
        // env's own options and assignments come before the program it starts.
        const auto started = std::find_if(command.begin() + 1, command.end(), [](const QString& argument) {
            // For {"env", "-i", "LANG=C", "python3"} the search passes over "-i" and "LANG=C" and
            // stops at "python3".
            return !argument.startsWith(QLatin1Char('-')) && !argument.contains(QLatin1Char('='));
        });
        if (started == command.end())
            return false;
        program = QFileInfo(*started).fileName();
    }
    return runtimePrograms().contains(withoutVersion(program));
}

LocalItemOpener::LocalItemOpener(ApplicationLaunchValidator::Reader reader,
                                 platform::ProcessLauncher& launcher, DefaultHandler defaultHandler,
                                 HandlerLookup handlerLookup)
    : m_validator(std::move(reader))
    , m_launcher(launcher)
    , m_defaultHandler(std::move(defaultHandler))
    , m_handlerLookup(std::move(handlerLookup)) {
    // One worker: checks run one at a time, in the order asked.
    m_worker.setMaxThreadCount(1);
}

LocalItemOpener::~LocalItemOpener() {
    // Queued checks are dropped first, then the running one is waited for, since the tasks use
    // this object's members. A dropped task destroys its promise, which cancels and finishes its
    // future.
    m_worker.clear();
    m_worker.waitForDone();
}

LocalItemOpener::DefaultHandler LocalItemOpener::systemDefaultHandler() {
    return [](const QUrl& url) -> Outcome {
        if (!QDesktopServices::openUrl(url))
            return std::unexpected(LocalOpenError::noHandler());
        return {};
    };
}

LocalItemOpener::HandlerLookup LocalItemOpener::systemHandlerLookup() {
    // Runs on the worker, called from examine(). A failure at any step, from finding the entry to
    // parsing its command, gives no handler, which decide() reports as noHandler.
    return [](const QStringList& types) -> std::optional<QStringList> {
        const auto entry = DefaultApplicationLookup::system().entryFor(types);
        if (!entry)
            return std::nullopt;
        const auto contents = RegularFileReader::read(*entry, maximumEntryBytes);
        if (!contents)
            return std::nullopt;
        const auto command = DesktopEntryCommand::execArguments(*contents);
        if (!command)
            return std::nullopt;
        return *command;
    };
}

bool LocalItemOpener::isSafeWebLink(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        return false;
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    return url.toString(QUrl::FullyEncoded).toUtf8().size() <= maximumLinkBytes;
}

QFuture<Outcome> LocalItemOpener::openItem(const QUrl& url) {
    if (!localFileUrl(url)) {
        if (!isSafeWebLink(url))
            return finished(std::unexpected(LocalOpenError::unsupportedURL()));
        // Runs in the caller's thread, before openItem() returns.
        return finished(m_defaultHandler(url));
    }

    Promise promise = startedPromise();
    QFuture<Outcome> future = promise->future();
    const QString path = url.toLocalFile();
    // The handler gets the very file that is checked. The caller's URL may carry a query or fragment
    // that toLocalFile drops but the desktop's opener reads as part of the name, which would open
    // another file than the one examined.
    const QUrl checked = QUrl::fromLocalFile(path);
    m_worker.start([this, promise, path, checked] {
        // Cancelled while waiting its turn: finish without touching the disk.
        if (promise->isCanceled()) {
            promise->finish();
            return;
        }
        Examined examined = examine(path, m_handlerLookup);
        const Outcome check = decide(examined.facts);
        // The handler is called in m_context's thread, not on the worker. Moving `held` into the
        // call keeps the item open until then.
        QMetaObject::invokeMethod(
            &m_context,
            [this, promise, check, checked, path, held = std::move(examined.held)] {
                // Cancellation may have come while this call stood in the queue.
                if (promise->isCanceled()) {
                    promise->finish();
                    return;
                }
                // The verdict goes before the identity check, so a missing item, which has no
                // `held`, is reported as missing and not as changed.
                if (!check) {
                    finish(promise, check);
                    return;
                }
                // The path was just resolved on the worker, so this stat does not wait on the disk.
                if (!held || !held->stillAt(path)) {
                    finish(promise, std::unexpected(LocalOpenError::itemChanged()));
                    return;
                }
                finish(promise, m_defaultHandler(checked));
            },
            Qt::QueuedConnection);
    });
    return future;
}

QFuture<Outcome>
LocalItemOpener::openApplication(const ApplicationLaunchValidator::Application& application) {
    Promise promise = startedPromise();
    QFuture<Outcome> future = promise->future();
    m_worker.start([this, promise, application] {
        // The callback lets the validator ask whether the request was cancelled in the meantime.
        const auto url = m_validator.validate(application, [&promise] { return promise->isCanceled(); });
        // A starting value only, as std::expected would otherwise begin with a default command;
        // both branches below replace it.
        std::expected<DesktopEntryCommand, LocalOpenError> command =
            std::unexpected(LocalOpenError::cancelled());
        // The command is read from the file the validator returned, not from the caller's
        // description of the application.
        if (url)
            command = DesktopEntryCommand::readToStart(url->toLocalFile());
        else
            command = std::unexpected(url.error());
        QMetaObject::invokeMethod(
            &m_context,
            [this, promise, command] {
                if (promise->isCanceled()) {
                    promise->finish();
                    return;
                }
                if (!command) {
                    finish(promise, std::unexpected(command.error()));
                    return;
                }
                const auto started =
                    m_launcher.spawnDetached(command->program, command->arguments, command->workingDirectory);
                // The launcher's own message is passed on in the error; success gives an empty
                // value.
                if (!started)
                    finish(promise, std::unexpected(LocalOpenError::workspace(started.error().message)));
                else
                    finish(promise, {});
            },
            Qt::QueuedConnection);
    });
    return future;
}

} // namespace talvorn
