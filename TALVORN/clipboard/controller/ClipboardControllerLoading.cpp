// The clipboard controller's loading of the saved clipboard: read, open, verify, bring up to date
// and publish, without ever overwriting saved data it could not use.
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/clipboard/controller/ClipboardReading.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/clipboard/store/ClipboardStoring.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

// The result converts to any std::expected that has this error type, so coroutines with different
// value types can share it.
std::unexpected<ClipboardError> fail(Kind kind) {
    return std::unexpected(ClipboardError::of(kind));
}

} // namespace

// Loading is refused while the controller is disabled, busy or terminating. Monitoring is stopped
// before the job starts, and the stored history setting is remembered so that the end of the load
// knows whether history is to be on.
ClipboardController::Job ClipboardController::loadSavedClipboard() {
    if (!m_isEnabled || m_isBusy || m_terminating)
        return {};
    stopMonitoring();
    m_resumeHistory = storedHistoryOn();
    return startJob(Operation::loading, QStringLiteral("Loading Saved Clipboard"),
                    [this](QUuid id) { return loadSavedLibrary(id); });
}

ClipboardAsync<std::expected<ClipboardController::ImageMap, ClipboardError>>
ClipboardController::expectedImageFiles(ClipboardLibrary library, bool sealed) {
    using Result = std::expected<ImageMap, ClipboardError>;
    // The key stays empty for a plain library, and file names are then derived without one. It is
    // asked for without permission to create it, since a new key could not match files that
    // already exist.
    std::optional<ClipboardHistoryKey> key;
    if (sealed) {
        auto keying = requireHistoryKey(false);
        const auto loaded = co_await keying;
        if (!loaded)
            co_return Result(std::unexpected(loaded.error()));
        key = *loaded;
    }
    ImageMap map;
    // Only images without inline bytes are expected to have a file. Those that still carry their
    // PNG are left out of the map and are checked by the library itself.
    for (const ClipboardImage& image : library.images())
        if (!image.png)
            map.insert(image.digest, ClipboardImageFile{ClipboardProcessor::imageFileName(image.digest, key),
                                                        sealed ? ClipboardImageForm::sealed : ClipboardImageForm::plain});
    co_return Result(std::move(map));
}

// The steps run from reading to publishing, and the controller's library is replaced only near the
// end. A failure before that returns with the published library untouched. After each wait, the
// guard ends the coroutine if the controller is gone, which is why self can be used without a
// test.
ClipboardAsync<ClipboardController::Done> ClipboardController::loadSavedLibrary(QUuid job) {
    QPointer<ClipboardController> self(this);
    const auto current = [&] { return self && self->isCurrent(job); };
    const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
    // Marks what a failure leaves: waiting for the keyring, or saved data needing recovery.
    const auto failed = [&](ClipboardError failure) -> Done {
        // A decoding error is reported as a library error. Key and encryption errors mean the data
        // may be fine once the key is available, so they set the waiting flag and not the recovery
        // flag.
        if (failure.kind == Kind::decoding)
            failure = ClipboardError::of(Kind::library);
        if (self) {
            if (failure.kind == Kind::encryption || failure.kind == Kind::keychain)
                self->setWaitsForKeychain(true);
            else
                self->setNeedsRecovery(true);
            self->m_loaded = false;
        }
        return std::unexpected(failure);
    };

    // 1. Read the current file, else the older one.
    auto reading = clipboardWait(m_storage->load());
    const auto read = co_await owned(reading);
    if (!read)
        co_return fail(Kind::cancelled);
    // A read that itself fails returns directly and not through failed, so neither the recovery
    // flag nor the keyring flag is set for it.
    if (!*read)
        co_return std::unexpected(read->error());
    std::optional<ClipboardStoredData> legacy;
    // The older file is read only when there is no current one. If that is missing too, legacy
    // stays empty and the load goes on with a new library.
    if (!**read) {
        auto readingLegacy = clipboardWait(self->m_storage->loadLegacy());
        const auto older = co_await owned(readingLegacy);
        if (!older)
            co_return fail(Kind::cancelled);
        if (!*older)
            co_return std::unexpected(older->error());
        legacy = **older;
    }
    if (!current())
        co_return Done{};
    const std::optional<ClipboardStoredData> stored = **read;
    const std::optional<ClipboardStoredData> source = stored ? stored : legacy;
    // At most one of the two revisions is set, because the older file is not read when a current
    // one exists. The stored revision is later handed to save as the base the new file replaces.
    self->m_storedRevision = stored ? std::optional(stored->revision) : std::nullopt;
    self->m_legacyRevision = legacy ? std::optional(legacy->revision) : std::nullopt;
    // The bytes are kept just as they were read, still sealed if they were, before anything tries
    // to open them. They remain available if a later step fails and are dropped once the library
    // is published.
    self->m_recoveryData = source ? std::optional(source->data) : std::nullopt;

    // 4. Open.
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    // Whether the data is sealed is judged from the bytes themselves, not from the preferences,
    // which may have changed since the file was written.
    const bool sourceSealed = source && ClipboardProcessor::isSealed(source->data);
    if (source) {
        QByteArray bytes = source->data;
        if (sourceSealed) {
            auto keying = self->requireHistoryKey(false);
            const auto key = co_await owned(keying);
            if (!key) {
                // Key trouble of either kind becomes a keychain error, which leads failed to wait
                // for the keyring. Any other cause becomes a library error and leads to recovery.
                const bool keyFailure = key.error().kind == Kind::encryption || key.error().kind == Kind::keychain;
                co_return failed(ClipboardError::of(keyFailure ? Kind::keychain : Kind::library));
            }
            auto opened = ClipboardProcessor::openSealed(bytes, *key);
            if (!opened)
                co_return failed(opened.error());
            bytes = std::move(*opened);
        }
        auto decoded = ClipboardLibrary::decoded(bytes);
        if (!decoded)
            co_return failed(decoded.error());
        library = std::move(*decoded);
    }

    // 5-7. The image files the library expects, of the right sizes, and the images held inline.
    auto listing = self->expectedImageFiles(library, sourceSealed);
    // File names and forms follow how the source was stored, not how the preferences would store
    // it now. A switch of form comes later, with the rewrite.
    auto expected = co_await owned(listing);
    if (!expected)
        co_return failed(expected.error());
    QHash<QString, qint64> sizes;
    // A plain file must have exactly the image's byte count, and any other form has the seal's
    // overhead on top: an image of 1000 bytes is expected as 1000 when plain and as 1000 +
    // sealOverhead when sealed.
    for (const ClipboardImage& image : library.images())
        if (const auto file = expected->constFind(image.digest); file != expected->constEnd())
            sizes.insert(file->name, image.byteCount + (file->form == ClipboardImageForm::plain ? 0 : ClipboardProcessor::sealOverhead));
    if (!sizes.isEmpty()) {
        auto checking = clipboardWait(self->m_storage->verifyImages(sizes));
        const auto checked = co_await owned(checking);
        if (!checked)
            co_return fail(Kind::cancelled);
        if (!*checked)
            co_return failed(checked->error());
    }
    // The check runs on a pool thread with its own copy of the library, so the controller's thread
    // is not held up.
    auto verifying = clipboardWait(QtConcurrent::run([library] { return library.verifyImages(); }));
    const auto verified = co_await owned(verifying);
    if (!verified)
        co_return fail(Kind::cancelled);
    if (!*verified)
        co_return failed(verified->error());
    if (!current())
        co_return Done{};
    // This must be set before any rewrite, because writeImages takes this map as the list of files
    // it can reuse or convert.
    self->m_imageFiles = *expected;

    // With a settings issue, the library is published as it was opened: nothing is pruned,
    // rewritten or retired on the strength of those preferences.
    if (!self->m_settingsIssue) {
        const ClipboardPreferences preferences = self->m_preferences;
        // This copy from before pruning is what the comparison below uses to see whether entries
        // were dropped.
        const ClipboardLibrary opened = library;
        // 10-11. History that is not kept, and what the preferences no longer retain.
        if (!preferences.keepsHistoryAfterRestart)
            library.entries.removeIf([](const ClipboardEntry& entry) { return !entry.isFavorite(); });
        library.pruned(self->m_now(), preferences.maximumItems, preferences.retentionHours);
        const bool sealNow = seals(preferences);
        // A rewrite needs something that was read, and one of three reasons: it came from the
        // older file, pruning changed the entries, or the file's sealing differs from what the
        // preferences ask. A first start with no file writes nothing.
        const bool rewrite = source && (!stored || library.entries != opened.entries || sourceSealed != sealNow);
        if (rewrite) {
            const ImageMap before = self->m_imageFiles;
            auto written = std::make_shared<QSet<QString>>();
            auto writing = self->writeImages(library.entries, preferences.retentionHours,
                                             preferences.keepsHistoryAfterRestart, written);
            auto images = co_await owned(writing);
            // This starts as cancelled, so a save whose wait yields no result is handled as a
            // failure below.
            std::expected<ClipboardSavedData, ClipboardError> saved = fail(Kind::cancelled);
            if (images) {
                auto data = library.encoded(preferences.keepsHistoryAfterRestart);
                // Here the key may be created, unlike when opening, since this writes a new file
                // and does not have to match an existing one.
                if (data && sealNow) {
                    auto keying = self->requireHistoryKey(true);
                    const auto key = co_await owned(keying);
                    data = key ? ClipboardProcessor::seal(*data, *key) : std::unexpected(key.error());
                }
                if (data) {
                    auto saving = clipboardWait(self->m_storage->save(*data, self->m_storedRevision));
                    const auto committed = co_await owned(saving);
                    if (committed)
                        saved = *committed;
                } else {
                    saved = std::unexpected(data.error());
                }
            } else {
                saved = std::unexpected(images.error());
            }
            if (!saved) {
                // Image files written for the failed save are taken away again, and the error
                // comes back out to be marked by failed.
                auto discarding = self->discardWrittenImages(saved.error(), *written, before);
                const auto discarded = co_await owned(discarding);
                co_return failed(discarded.error());
            }
            if (!current())
                co_return Done{};
            self->m_storedRevision = saved->revision;
            // Old image files are removed only after the new library is saved, so a failed save
            // never leaves the file on disk naming images that are gone. With files a and b before
            // and b and c now, only a is removed.
            QSet<QString> orphans;
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                orphans.insert(it->name);
            for (const ClipboardImageFile& file : *images)
                orphans.remove(file.name);
            self->m_imageFiles = *images;
            if (!orphans.isEmpty()) {
                auto removing = clipboardWait(self->m_storage->removeImages(orphans));
                co_await owned(removing);
            }
            // Without a current file, a rewrite can only have come from the older one, so legacy
            // is set wherever migration is true.
            const bool migration = !stored;
            if (!saved->directorySyncConfirmed) {
                self->setMessage(migration
                                     ? QStringLiteral("Saved clipboard moved to the new format, but disk synchronization "
                                                      "could not be confirmed. The earlier file was kept.")
                                     : QStringLiteral("Expired history was removed, but disk synchronization could not be "
                                                      "confirmed."));
            } else if (migration) {
                // The older file is retired only after the new one has been read back with the
                // revision just saved. If the reread fails or differs, the older file stays.
                auto rereading = clipboardWait(self->m_storage->load());
                const auto back = co_await owned(rereading);
                if (back && *back && **back && (**back)->revision == saved->revision) {
                    auto retiring = clipboardWait(self->m_storage->retireLegacy(legacy->revision, false));
                    co_await owned(retiring);
                }
            }
        }
        // With a current file present the older one was never read, so there is no revision to
        // give for it.
        if (stored) {
            auto retiring = clipboardWait(self->m_storage->retireLegacy(std::nullopt, false));
            co_await owned(retiring);
        }
    }

    if (!current())
        co_return Done{};
    // From here the load counts as successful: the library goes out without its image bytes, and
    // the waiting and recovery states are cleared together with the bytes kept for recovery.
    self->publishLibrary(library.strippingImageData());
    self->m_loaded = true;
    self->setNeedsRecovery(false);
    self->setWaitsForKeychain(false);
    self->m_recoveryData.reset();
    self->m_legacyRevision.reset();
    self->newRevision();
    self->setAccess(self->m_reader->access());
    if (!self->m_message && !self->m_resumeHistory)
        self->setMessage(QStringLiteral("History is off. Nothing already on the clipboard has been read."));
    self->scheduleTimer();
    // Image files that the published library does not use are pruned last. Nothing after this wait
    // touches the controller, so it needs no guard.
    QSet<QString> keep;
    for (const ClipboardImageFile& file : std::as_const(self->m_imageFiles))
        keep.insert(file.name);
    auto pruning = clipboardWait(self->m_storage->pruneImages(keep));
    co_await pruning;
    co_return Done{};
}

} // namespace talvorn
