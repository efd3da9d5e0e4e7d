// The clipboard controller's favorites made from files: an image file, or references to files.
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/kit/RegularFileReader.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;
using Made = std::expected<ClipboardPayload, ClipboardError>;

} // namespace

// Nothing is read here. The path is copied into the maker, and each call of the maker reads and
// decodes the file on a thread pool thread, away from the controller.
ClipboardController::PayloadMaker ClipboardController::imagePayloadMaker(const QString& path) const {
    return [path] {
        return QtConcurrent::run([path]() -> Made {
            // One byte more than the limit is asked for, so a file exactly at the limit passes the
            // size test below while a longer one is seen to exceed it. With a limit of 10, up to
            // 11 bytes are asked for, and 11 > 10 is refused.
            const auto bytes = RegularFileReader::read(path, ClipboardProcessor::rawImageByteLimit + 1);
            if (!bytes || bytes->size() > ClipboardProcessor::rawImageByteLimit)
                return std::unexpected(ClipboardError::of(Kind::item));
            auto image = ClipboardProcessor::makeImage(*bytes);
            if (!image)
                return std::unexpected(image.error());
            return ClipboardPayload::image(std::move(*image));
        });
    };
}

// The maker holds copies of the URL list and of the shared processor pointer, so it does not
// depend on this controller when it is called.
ClipboardController::PayloadMaker ClipboardController::filesPayloadMaker(const QStringList& paths) const {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    std::shared_ptr<ClipboardProcessing> processor = m_processor;
    return [processor, urls] { return processor->makePayload(ClipboardRawPayload::files(urls)); };
}

ClipboardController::Job ClipboardController::addFavorite(const QUuid& collection, const QUuid& revision,
                                                          PayloadMaker maker) {
    const bool exists = std::any_of(m_library.collections.begin(), m_library.collections.end(),
                                    [&](const ClipboardCollection& c) { return c.id == collection; });
    // A caller acting on an older revision, or naming a collection that is gone, is refused before
    // any job starts.
    if (!isReady() || revision != m_revision || !exists || !maker)
        return refuse();
    return startJob(Operation::mutation, QStringLiteral("Preparing Favorite"), [this, collection, maker](QUuid id) {
        // The lambda captures nothing and takes all it needs as parameters, because parameters are
        // copied into the coroutine's frame while captures would be lost with the lambda object at
        // the first suspension.
        return [](ClipboardController* controller, QUuid job, QUuid into, PayloadMaker make) -> ClipboardAsync<Done> {
            QPointer<ClipboardController> self(controller);
            const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
            // While the payload is made, losing the controller or the job's turn ends the work as
            // cancelled. The save further down waits on the weaker guard, which asks only that the
            // controller still exists.
            const ClipboardStill current([&] { return self && self->isCurrent(job); },
                                         [] { return Done(std::unexpected(ClipboardError::of(Kind::cancelled))); });
            auto making = clipboardWait(make());
            const auto made = co_await current(making);
            if (!made)
                co_return std::unexpected(ClipboardError::of(Kind::cancelled));
            if (!*made)
                co_return std::unexpected(made->error());
            // The library is copied after the wait, so changes made while the payload was prepared
            // are kept. The collection is looked up again because it may have been removed in that
            // time.
            ClipboardLibrary changed = self->m_library;
            if (std::none_of(changed.collections.begin(), changed.collections.end(),
                             [&](const ClipboardCollection& c) { return c.id == into; }))
                co_return std::unexpected(ClipboardError::of(Kind::changed));
            const ClipboardPayload& payload = **made;
            changed.entries.append(
                ClipboardEntry{QUuid::createUuid(), payload.defaultTitle(), payload, self->m_now(), std::nullopt, into});
            if (const auto limits = checkLimits(changed); !limits)
                co_return std::unexpected(limits.error());
            auto saving = self->persist(changed, self->m_preferences);
            const auto saved = co_await owned(saving);
            if (!saved)
                co_return std::unexpected(saved.error());
            // A save that finishes after the job stopped being current stands, but shows no
            // message. A false value means the save went through without its directory
            // synchronization being confirmed.
            if (self->isCurrent(job))
                self->setMessage(*saved ? QStringLiteral("Favorite saved.")
                                        : QStringLiteral("Favorite saved; disk synchronization could not be confirmed."));
            co_return Done{};
        }(this, id, collection, maker);
    });
}

} // namespace talvorn
