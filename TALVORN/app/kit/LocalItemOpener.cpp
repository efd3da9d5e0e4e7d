/*
 * Opens local items, web links and applications after checking them, and answers each request with
 * a future. Web links are checked and opened within the call. Local items and applications are
 * examined on a single worker thread and then posted back to m_context, where the handler or the
 * launcher runs. For these two, cancelling the future is looked at along the way, the last time
 * just before anything is started.
 */
#include "TALVORN/app/kit/LocalItemOpener.h"

#include "TALVORN/app/kit/DesktopEntryCommand.h"
#include "TALVORN/app/kit/RegularFileReader.h"
#include "platform/processes/ProcessLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPromise>
#include <memory>
#include <sys/stat.h>

namespace talvorn {

namespace {

using Outcome = LocalItemOpening::Outcome;
using Promise = std::shared_ptr<QPromise<Outcome>>;

constexpr qsizetype maximumLinkBytes = 8192;
// Enough of a file to see an ELF header or a "#!" line, and for the MIME sniffing of launchers.
constexpr qint64 headerBytes = 4096;

// Types whose default handler runs them instead of showing them.
const QStringList& programTypes() {
    static const QStringList types = {
        QStringLiteral("application/x-executable"),        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),       QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/vnd.appimage"),
    };
    return types;
}

Promise startedPromise() {
    // Shared because the lambdas that pass it from the worker to the posted call may be copied,
    // which a bare QPromise does not allow.
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    return promise;
}

QFuture<Outcome> finished(Outcome outcome) {
    QPromise<Outcome> promise;
    promise.start();
    promise.addResult(std::move(outcome));
    promise.finish();
    return promise.future();
}

void finish(const Promise& promise, Outcome outcome) {
    if (!promise->isCanceled())
        promise->addResult(std::move(outcome));
    // Finished even after a cancel, so that a waiting caller is released.
    promise->finish();
}

bool localFileUrl(const QUrl& url) {
    // A file URL naming another host fails here and then fails isSafeWebLink on its scheme, so
    // openItem answers it with unsupportedURL.
    return url.isLocalFile() && (url.host().isEmpty() || url.host() == QStringLiteral("localhost"));
}

} // namespace

LocalItemOpener::LocalItemOpener(ApplicationLaunchValidator::Reader reader,
                                 platform::ProcessLauncher& launcher, DefaultHandler defaultHandler)
    : m_validator(std::move(reader))
    , m_launcher(launcher)
    , m_defaultHandler(std::move(defaultHandler)) {
    // One worker: checks run one at a time, in the order asked.
    m_worker.setMaxThreadCount(1);
}

LocalItemOpener::~LocalItemOpener() {
    // Checks not yet begun are dropped; their promises are destroyed unfinished, which cancels
    // their futures. A running one uses this object, so the destructor waits for it.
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

bool LocalItemOpener::isSafeWebLink(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        return false;
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    // Measured in encoded form, where an é in the path counts as six bytes (%C3%A9); exactly 8192
    // bytes still pass.
    return url.toString(QUrl::FullyEncoded).toUtf8().size() <= maximumLinkBytes;
}

Outcome LocalItemOpener::checkItem(const QString& path) {
    struct stat info {};
    // stat follows symbolic links, so the kind and mode judged below are those of the target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::unexpected(LocalOpenError::missingItem());
    if (S_ISDIR(info.st_mode))
        return {};
    if (!S_ISREG(info.st_mode))
        return std::unexpected(LocalOpenError::unsupportedURL());
    // Any one execute bit is enough: 0644 passes, 0744 is refused.
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return std::unexpected(LocalOpenError::refusedProgram());
    if (QFileInfo(path).suffix().toLower() == QStringLiteral("desktop"))
        return std::unexpected(LocalOpenError::refusedProgram());

    const auto header = RegularFileReader::read(path, headerBytes);
    if (!header) {
        switch (header.error()) {
        case RegularFileReader::Failure::missing:
            return std::unexpected(LocalOpenError::missingItem());
        case RegularFileReader::Failure::notRegular:
            return std::unexpected(LocalOpenError::unsupportedURL());
        case RegularFileReader::Failure::unreadable:
            // The handler could not read it either; let it say so in its own words.
            return {};
        }
    }
    // The literal is split because a hex escape takes in all hex digits that follow, and the E of
    // ELF is one.
    if (header->startsWith("\x7f"
                           "ELF") ||
        header->startsWith("#!"))
        return std::unexpected(LocalOpenError::refusedProgram());
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(path, *header);
    for (const QString& program : programTypes()) {
        // inherits is true for the type itself too, so the list covers the named types and those
        // derived from them.
        if (type.inherits(program))
            return std::unexpected(LocalOpenError::refusedProgram());
    }
    return {};
}

QFuture<Outcome> LocalItemOpener::openItem(const QUrl& url) {
    if (!localFileUrl(url)) {
        if (!isSafeWebLink(url))
            return finished(std::unexpected(LocalOpenError::unsupportedURL()));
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
        if (promise->isCanceled()) {
            promise->finish();
            return;
        }
        const Outcome check = checkItem(path);
        // The handler runs on the thread m_context belongs to, not on the worker; a call still
        // queued when m_context is destroyed is discarded.
        QMetaObject::invokeMethod(
            &m_context,
            [this, promise, check, checked] {
                // The future may have been cancelled while this call waited in the queue.
                if (promise->isCanceled()) {
                    promise->finish();
                    return;
                }
                // Only a passed check reaches the handler; otherwise the check's own error is the
                // answer.
                finish(promise, check ? m_defaultHandler(checked) : check);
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
        // The validator gets a way to ask about cancelling, so it need not wait for the posted
        // call to find out.
        const auto url = m_validator.validate(application, [&promise] { return promise->isCanceled(); });
        // This first value is a placeholder that both branches below replace, with the result of
        // reading the entry or with the validator's error.
        std::expected<DesktopEntryCommand, LocalOpenError> command =
            std::unexpected(LocalOpenError::cancelled());
        if (url)
            command = DesktopEntryCommand::read(url->toLocalFile());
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
                // Success means that the program was started; how it ends is not reported.
                const auto started = m_launcher.spawnDetached(command->program, command->arguments);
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
