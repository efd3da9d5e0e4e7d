// The clipboard controller's saving: the save routine, the history key, the image files and reading
// stored images back.
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/clipboard/store/ClipboardRecordTexts.h"
#include "TALVORN/clipboard/store/ClipboardStoring.h"
#include "platform/defaults/Defaults.h"

#include <utility>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

std::unexpected<ClipboardError> fail(Kind kind) {
    return std::unexpected(ClipboardError::of(kind));
}

} // namespace

// The key is asked for once and then served from memory. Only a success is remembered, so a later
// call can ask again after a failure. The create flag says whether a missing key may be made.
ClipboardAsync<ClipboardController::KeyResult> ClipboardController::requireHistoryKey(bool create) {
    QPointer<ClipboardController> self(this);
    if (m_historyKey)
        co_return *m_historyKey;
    if (!m_loadKey)
        co_return KeyResult(fail(Kind::encryption));
    const ClipboardStill owned([&] { return bool(self); }, [] { return KeyResult(fail(Kind::cancelled)); });
    auto asking = clipboardWait(m_loadKey(create));
    const auto loaded = co_await owned(asking);
    // A request that ends without an answer is treated as a keychain failure.
    if (!loaded)
        co_return KeyResult(fail(Kind::keychain));
    if (*loaded)
        self->m_historyKey = **loaded;
    co_return *loaded;
}

// A plain image has no key, a session image uses the session key, and only a sealed one needs the
// history key and so may wait for the keyring or fail.
ClipboardAsync<std::expected<std::optional<ClipboardHistoryKey>, ClipboardError>>
ClipboardController::imageKey(ClipboardImageForm form, bool create) {
    using Result = std::expected<std::optional<ClipboardHistoryKey>, ClipboardError>;
    if (form == ClipboardImageForm::plain)
        co_return Result(std::nullopt);
    if (form == ClipboardImageForm::session)
        co_return Result(m_sessionKey);
    auto keying = requireHistoryKey(create);
    const auto key = co_await keying;
    if (!key)
        co_return Result(std::unexpected(key.error()));
    co_return Result(*key);
}

// When history is kept, the retention time alone decides, for favorites as well: at sealingHours
// or more everything is sealed, below it everything is plain. When history is not kept, favorites
// are plain because they are still saved, and other entries get the session form.
ClipboardImageForm ClipboardController::formFor(const ClipboardEntry& entry, qint64 retentionHours,
                                                bool keepsHistoryAfterRestart) {
    if (keepsHistoryAfterRestart && retentionHours >= sealingHours)
        return ClipboardImageForm::sealed;
    if (keepsHistoryAfterRestart || entry.isFavorite())
        return ClipboardImageForm::plain;
    return ClipboardImageForm::session;
}

// This returns the file for each image the entries use: it reuses a file already in the right form
// and writes the others. The names of new files go into written as they are stored, so the caller
// can clean up even when this ends in an error.
ClipboardAsync<std::expected<ClipboardController::ImageMap, ClipboardError>>
ClipboardController::writeImages(QList<ClipboardEntry> entries, qint64 retentionHours, bool keepsHistoryAfterRestart,
                                 std::shared_ptr<QSet<QString>> written) {
    using Result = std::expected<ImageMap, ClipboardError>;
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Result(fail(Kind::cancelled)); });
    QHash<QString, ClipboardImage> images;
    ClipboardLibrary holder;
    holder.entries = entries;
    // Several entries may share a digest. A copy that carries its PNG replaces one that does not,
    // which saves reading the bytes back from disk.
    for (const ClipboardImage& image : holder.images()) {
        const auto found = images.constFind(image.digest);
        if (found == images.constEnd() || !found->png)
            images.insert(image.digest, image);
    }
    QHash<QString, ClipboardImageForm> forms;
    QStringList order;
    for (const ClipboardEntry& entry : entries) {
        const ClipboardImage* image = entry.payload.asImage();
        if (!image)
            continue;
        const ClipboardImageForm form = formFor(entry, retentionHours, keepsHistoryAfterRestart);
        const auto known = forms.constFind(image->digest);
        // One digest gets one file, and a session form gives way to a later form but not the
        // reverse. If a picture is in an ordinary entry and also in a favorite while history is
        // not kept, it ends up plain in either order. Sealed and plain never meet here, since one
        // set of preferences yields only one of them.
        if (known == forms.constEnd()) {
            order.append(image->digest);
            forms.insert(image->digest, form);
        } else if (*known == ClipboardImageForm::session) {
            forms.insert(image->digest, form);
        }
    }
    const ImageMap before = m_imageFiles;
    QSet<QString> existingNames;
    for (const ClipboardImageFile& file : before)
        existingNames.insert(file.name);
    ImageMap result;
    for (const QString& digest : order) {
        if (!self || self->isCancelled())
            co_return Result(fail(Kind::cancelled));
        const ClipboardImageForm form = forms.value(digest);
        const ClipboardImage image = images.value(digest);
        const auto current = before.constFind(digest);
        // A file already in the wanted form is kept as it is, without asking for a key or touching
        // the disk.
        if (current != before.constEnd() && current->form == form) {
            result.insert(digest, *current);
            continue;
        }
        auto keying = self->imageKey(form, true);
        const auto key = co_await owned(keying);
        if (!key)
            co_return Result(std::unexpected(key.error()));
        const QString name = ClipboardProcessor::imageFileName(digest, *key);
        QByteArray bytes;
        // The bytes come from memory if they are there, else from the present file, which is read
        // with the key of its old form. That key is not created if missing, since a new one could
        // not open the file.
        if (image.png) {
            bytes = *image.png;
        } else if (current != before.constEnd()) {
            auto oldKeying = self->imageKey(current->form, false);
            const auto oldKey = co_await owned(oldKeying);
            if (!oldKey)
                co_return Result(std::unexpected(oldKey.error()));
            auto reading = clipboardWait(self->m_storage->readImage(current->name, *oldKey, image));
            const auto read = co_await owned(reading);
            if (!read)
                co_return Result(fail(Kind::cancelled));
            if (!*read)
                co_return Result(std::unexpected(read->error()));
            bytes = **read;
        } else {
            // With neither inline bytes nor a known file the image cannot be stored, so the whole
            // write fails and no library naming it is saved.
            co_return Result(fail(Kind::library));
        }
        auto writing = clipboardWait(self->m_storage->writeImage(bytes, name, *key));
        const auto stored = co_await owned(writing);
        if (!stored)
            co_return Result(fail(Kind::cancelled));
        if (!*stored)
            co_return Result(std::unexpected(stored->error()));
        // Only names that did not exist before are noted, so that cleaning up after a failure does
        // not delete a file the present library still uses.
        if (!existingNames.contains(name))
            written->insert(name);
        result.insert(digest, ClipboardImageFile{name, form});
    }
    co_return Result(std::move(result));
}

// The result is always the failure passed in, so callers can clean up and hand on the error in one
// step. A problem in removing the files does not replace it.
ClipboardAsync<ClipboardController::Done> ClipboardController::discardWrittenImages(ClipboardError failure,
                                                                                   QSet<QString> written,
                                                                                   ImageMap before) {
    // After a commit whose file could not be confirmed, the new library may be on disk and need them.
    if (failure.kind == Kind::identityUnavailable)
        co_return std::unexpected(failure);
    // Names in use before the save are taken out again, so they survive whatever the caller put
    // into written.
    for (const ClipboardImageFile& file : before)
        written.remove(file.name);
    if (!written.isEmpty()) {
        auto removing = clipboardWait(m_storage->removeImages(written));
        co_await removing;
    }
    co_return std::unexpected(failure);
}

// The order protects the file on disk: images are written first, then the library that names them,
// then preferences and memory are updated, and old images go last. The value returned tells
// whether directory synchronization was confirmed; it is true when no library file had to be
// written.
ClipboardAsync<std::expected<bool, ClipboardError>> ClipboardController::persist(ClipboardLibrary library,
                                                                                 ClipboardPreferences preferences) {
    using Result = std::expected<bool, ClipboardError>;
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Result(fail(Kind::cancelled)); });
    if (isCancelled())
        co_return Result(fail(Kind::cancelled));
    if (const auto limits = checkLimits(library); !limits)
        co_return Result(std::unexpected(limits.error()));

    const bool sealNew = seals(preferences);
    // Copies held since a failed save are written now, whatever else changed.
    const bool sameData = !m_unsaved && sealNew == seals(m_preferences)
                          && library.forSaving(preferences.keepsHistoryAfterRestart)
                                 == m_library.forSaving(m_preferences.keepsHistoryAfterRestart);
    std::optional<QByteArray> data;
    if (!sameData) {
        auto encoded = library.encoded(preferences.keepsHistoryAfterRestart, m_recordTexts.get());
        if (!encoded)
            co_return Result(std::unexpected(encoded.error()));
        data = std::move(*encoded);
    }
    const QByteArray preferencesJson = preferences.toJson();
    // This is the state to return to: files named here are spared if the save fails, and those no
    // longer used are removed once it succeeds.
    const ImageMap before = m_imageFiles;
    auto written = std::make_shared<QSet<QString>>();
    auto writing = writeImages(library.entries, preferences.retentionHours, preferences.keepsHistoryAfterRestart, written);
    auto images = co_await owned(writing);
    if (!images) {
        auto discarding = self->discardWrittenImages(images.error(), *written, before);
        const auto discarded = co_await discarding;
        co_return Result(std::unexpected(discarded.error()));
    }
    bool synchronized = true;
    if (data) {
        if (sealNew) {
            auto keying = self->requireHistoryKey(true);
            // A missing key and a failed sealing end in the same error value, so one branch cleans
            // up the new images for both.
            const auto key = co_await owned(keying);
            auto sealed = key ? ClipboardProcessor::seal(*data, *key) : std::unexpected(key.error());
            if (!sealed) {
                auto discarding = self->discardWrittenImages(sealed.error(), *written, before);
                const auto discarded = co_await discarding;
                co_return Result(std::unexpected(discarded.error()));
            }
            data = std::move(*sealed);
        }
        // The stored revision goes along as the base, so a file that has changed since is reported
        // and not replaced.
        auto saving = clipboardWait(self->m_storage->save(*data, self->m_storedRevision));
        auto saved = co_await owned(saving);
        // While copies are held since a refused save, the fault's own remedy (the file's mode given
        // back, a folder in its place taken away) changes the file's stamp but not what it holds: the
        // file as it is now becomes the base when it holds the bytes last saved, or when it is gone.
        // Bytes of another writer are never written over.
        if (saved && !*saved && (*saved).error().kind == Kind::changed && self->m_unsaved) {
            auto reading = clipboardWait(self->m_storage->load());
            const auto current = co_await owned(reading);
            // The file counts as untouched if it can be read and is either missing or has the
            // digest last saved. A failed read leaves this false, and the refusal stands.
            const bool untouched = current && *current
                                   && (!**current || (self->m_storedRevision
                                                      && (***current).revision.digest == self->m_storedRevision->digest));
            if (untouched) {
                // The base is taken from the file as just read, empty when it is gone, and the
                // save is tried once more. If that fails too, its error is the one reported.
                self->m_storedRevision = **current ? std::optional((***current).revision) : std::nullopt;
                auto again = clipboardWait(self->m_storage->save(*data, self->m_storedRevision));
                saved = co_await owned(again);
            }
        }
        // Three outcomes are folded into one: no answer counts as cancelled, a refused save gives
        // its own error, and success leaves this empty.
        const auto failure = !saved ? std::optional(ClipboardError::of(Kind::cancelled))
                             : !*saved ? std::optional((*saved).error())
                                       : std::nullopt;
        if (failure) {
            auto discarding = self->discardWrittenImages(*failure, *written, before);
            const auto discarded = co_await discarding;
            co_return Result(std::unexpected(discarded.error()));
        }
        self->m_storedRevision = (**saved).revision;
        synchronized = (**saved).directorySyncConfirmed;
    } else if (self->isCancelled()) {
        auto discarding = self->discardWrittenImages(ClipboardError::of(Kind::cancelled), *written, before);
        const auto discarded = co_await discarding;
        co_return Result(std::unexpected(discarded.error()));
    }
    // The stored preferences change only after the library save has succeeded, so a failed save
    // leaves the old ones in place along with the old file.
    if (preferences != self->m_preferences)
        self->m_defaults.setValue(ClipboardPreferences::defaultsKey, preferencesJson);
    QSet<QString> orphans;
    // A file is an orphan when its image is gone or now has another name: if a digest moves from
    // file x to file y, x is removed. The loop after this spares any name that the new map still
    // uses.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!images->contains(it.key()) || images->value(it.key()).name != it->name)
            orphans.insert(it->name);
    for (const ClipboardImageFile& file : *images)
        orphans.remove(file.name);
    if (self->m_preferences != preferences) {
        self->m_preferences = preferences;
        emit self->preferencesChanged();
    }
    self->publishLibrary(library.strippingImageData());
    self->m_imageFiles = *images;
    // The unsaved state ends only if a library file was really written. A pass that changed
    // preferences alone does not clear it.
    if (data && self->m_unsaved) {
        self->setUnsaved(std::nullopt);
        self->m_unsavedRetry.stop();
    }
    self->newRevision();
    if (!orphans.isEmpty()) {
        // Saved already: an owner gone while the orphans go away still reports the save.
        const ClipboardStill ownedAfterSaving([&] { return bool(self); }, [&] { return Result(synchronized); });
        auto removing = clipboardWait(self->m_storage->removeImages(orphans));
        co_await ownedAfterSaving(removing);
    }
    // By now the changes are on disk and published, so a late cancellation gets a message and not
    // an error.
    if (self->isCancelled())
        self->setMessage(QStringLiteral("Changes were already saved before cancellation."));
    co_return Result(synchronized);
}

// Bytes held inline are returned at once. Otherwise the image must have a known file and the
// clipboard must be enabled and loaded, or the answer is a changed error.
ClipboardAsync<std::expected<QByteArray, ClipboardError>> ClipboardController::loadImageData(ClipboardImage image) {
    using Result = std::expected<QByteArray, ClipboardError>;
    if (image.png)
        co_return Result(*image.png);
    const auto file = m_imageFiles.constFind(image.digest);
    if (!m_isEnabled || !m_loaded || file == m_imageFiles.constEnd())
        co_return Result(fail(Kind::changed));
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Result(fail(Kind::changed)); });
    // The entry is copied before the first wait because the map may be replaced in the meantime,
    // which would leave the iterator invalid.
    const ClipboardImageFile stored = *file;
    auto keying = imageKey(stored.form, false);
    const auto key = co_await owned(keying);
    if (!key)
        co_return Result(std::unexpected(key.error()));
    auto reading = clipboardWait(self->m_storage->readImage(stored.name, *key, image));
    // The controller is not used after this wait, so a read that has begun can deliver its result
    // without the guard.
    const auto read = co_await reading;
    if (!read)
        co_return Result(fail(Kind::changed));
    co_return *read;
}

// This turns the coroutine into a future for callers that do not use coroutines. The promise is
// shared because it can only be moved, while the callback that holds it may need to be copied.
QFuture<std::expected<QByteArray, ClipboardError>> ClipboardController::imageData(const ClipboardImage& image) {
    auto promise = std::make_shared<QPromise<std::expected<QByteArray, ClipboardError>>>();
    // The future is taken and the promise started before the work begins, because inline bytes can
    // make the work finish straight away.
    QFuture<std::expected<QByteArray, ClipboardError>> future = promise->future();
    promise->start();
    startClipboardWork(loadImageData(image), [promise](std::expected<QByteArray, ClipboardError> result) {
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

} // namespace talvorn
