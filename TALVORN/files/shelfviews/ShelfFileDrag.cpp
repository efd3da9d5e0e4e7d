/*
 * Offers file references as drag data and turns them into URLs only when a receiver asks for the
 * data. retrieveData() goes through resolved(), which runs the look-up once on the thread pool,
 * waits up to the timeout and keeps the answer for later requests. A reference that does not
 * resolve is left out, so several files can yield a shorter list.
 */
#include "TALVORN/files/shelfviews/ShelfFileDrag.h"

#include "TALVORN/vocabulary/ShelfFileAccessing.h"

#include <QThreadPool>
#include <QUrl>
#include <future>

namespace talvorn {

ShelfFileDrag::ShelfFileDrag(QList<ShelfFileReference> references, std::shared_ptr<ShelfFileAccessing> files,
                             std::chrono::milliseconds timeout)
    : m_references(std::move(references)), m_files(std::move(files)), m_timeout(timeout) {}

QStringList ShelfFileDrag::formats() const {
    // The formats are named without any look-up, so asking what the drag offers does not wait for
    // the files.
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

bool ShelfFileDrag::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

const QList<QUrl>& ShelfFileDrag::resolved() const {
    if (m_resolved)
        return *m_resolved;
    // The empty list is stored before the look-up, so a timeout is remembered as well: later
    // requests return nothing at once instead of waiting again.
    m_resolved.emplace();
    if (!m_files || m_references.isEmpty())
        return *m_resolved;
    // The promise is shared with the worker: a look-up that outlives the wait finishes into nothing.
    auto promise = std::make_shared<std::promise<QList<QUrl>>>();
    std::future<QList<QUrl>> answer = promise->get_future();
    // The worker captures copies and never `this`, because the drag object may be destroyed while
    // the look-up is still running.
    QThreadPool::globalInstance()->start([promise, files = m_files, references = m_references] {
        QList<QUrl> urls;
        for (const ShelfFileReference& reference : references)
            if (const auto path = files->resolve(reference))
                urls.append(QUrl::fromLocalFile(*path));
        promise->set_value(std::move(urls));
    });
    if (answer.wait_for(m_timeout) == std::future_status::ready)
        *m_resolved = answer.get();
    return *m_resolved;
}

QVariant ShelfFileDrag::retrieveData(const QString& mimeType, QMetaType type) const {
    const QList<QUrl>& urls = resolved();
    if (urls.isEmpty())
        return {};
    if (mimeType == QLatin1String("text/uri-list")) {
        // A byte array is the form sent to other programs, with each URL ended by CRLF;
        // QMimeData::urls() asks for a list of QUrl values instead.
        if (type.id() == QMetaType::QByteArray) {
            QByteArray list;
            for (const QUrl& url : urls)
                list += url.toEncoded() + "\r\n";
            return list;
        }
        QVariantList list;
        for (const QUrl& url : urls)
            list.append(url);
        return list;
    }
    if (mimeType == QLatin1String("text/plain")) {
        QStringList paths;
        for (const QUrl& url : urls)
            paths.append(url.toLocalFile());
        return paths.join(QLatin1Char('\n'));
    }
    return {};
}

} // namespace talvorn
