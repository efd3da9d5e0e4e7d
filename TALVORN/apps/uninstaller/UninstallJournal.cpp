/*
 * Keeps one removal report as a small versioned JSON record and guards when it may be replaced. A
 * load decodes and validates the stored bytes and remembers the revision; a save validates,
 * encodes and hands that revision back to the store, then keeps the new one. A successful load
 * therefore has to come before the first save. The busy flag turns away overlapping calls instead
 * of letting them queue, and failures other than an overlapping load come back as the journal
 * code.
 */
#include "TALVORN/apps/uninstaller/UninstallJournal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace talvorn {

namespace {

using Code = UninstallError::Code;

std::unexpected<UninstallError> fail(Code code) { return std::unexpected(UninstallError{code}); }

// Releases the busy mark however an operation ends.
struct BusyMark {
    // Create the mark only after exchange(true) has returned false; made earlier, it would clear
    // the flag of the operation still running.
    std::atomic<bool>& busy;
    ~BusyMark() { busy.store(false); }
};

// Counts UTF-8 bytes, not characters, so "/é" is 3. An empty path fails because it lacks the
// leading slash.
bool withinPathLimit(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && path.toUtf8().size() <= UninstallJournal::textLimit;
}

} // namespace

UninstallJournal::UninstallJournal(std::unique_ptr<PrivateFileStore> storage) : m_storage(std::move(storage)) {}

std::unique_ptr<PrivateFileStore> UninstallJournal::makeStore(const QString& folder) {
    return std::make_unique<PrivateFileStore>(folder, QStringLiteral("library-v1.json"), byteLimit);
}

std::unique_ptr<UninstallJournal> UninstallJournal::makeDefault(const QString& applicationSupport) {
    return std::make_unique<UninstallJournal>(makeStore(applicationSupport + QStringLiteral("/Uninstaller")));
}

// Runs on both save and load, so a tighter limit here also makes records already stored
// unreadable. An empty application name or an 81st result is refused.
std::expected<void, UninstallError> UninstallJournal::validate(const UninstallReport& report) {
    const qsizetype nameBytes = report.application.toUtf8().size();
    if (nameBytes < 1 || nameBytes > 512 || report.results.size() > resultLimit)
        return fail(Code::journal);
    QSet<QUuid> ids;
    for (const UninstallResult& result : report.results) {
        // Ids must be unique within a report; a repeated one rejects the whole report rather than
        // dropping one entry.
        if (ids.contains(result.id) || !withinPathLimit(result.source))
            return fail(Code::journal);
        ids.insert(result.id);
        if (result.trash && !withinPathLimit(*result.trash))
            return fail(Code::journal);
        if (result.detail && result.detail->toUtf8().size() > textLimit)
            return fail(Code::journal);
    }
    return {};
}

// Without a report the result is still a valid record, {"version":1}, which is how a cleared
// record is stored.
QByteArray UninstallJournal::encode(const std::optional<UninstallReport>& report) {
    QJsonObject record{{QStringLiteral("version"), 1}};
    if (report)
        record.insert(QStringLiteral("report"), report->toJson());
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::expected<std::optional<UninstallReport>, UninstallError> UninstallJournal::decode(const QByteArray& bytes) {
    if (bytes.size() > byteLimit)
        return fail(Code::journal);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(Code::journal);
    const QJsonObject record = document.object();
    const QJsonValue version = record.value(QStringLiteral("version"));
    // JSON numbers are read as doubles, so 1 and 1.0 both pass, while the string "1" or version 2
    // fails.
    if (!version.isDouble() || version.toDouble() != 1.0)
        return fail(Code::journal);
    const QJsonValue stored = record.value(QStringLiteral("report"));
    // A missing or null report is a success holding an empty optional, distinct from the error
    // given for a report of the wrong type.
    if (stored.isUndefined() || stored.isNull())
        return std::optional<UninstallReport>();
    if (!stored.isObject())
        return fail(Code::journal);
    auto report = UninstallReport::fromJson(stored.toObject());
    if (!report || !validate(*report))
        return fail(Code::journal);
    return std::optional<UninstallReport>(*report);
}

std::expected<std::optional<UninstallReport>, UninstallError> UninstallJournal::load() {
    if (m_busy.exchange(true))
        return fail(Code::busy);
    BusyMark mark{m_busy};
    std::lock_guard lock(m_mutex);
    const auto stored = m_storage->load();
    if (!stored)
        return fail(Code::journal);
    // No stored file counts as a successful read: saving is unlocked, and the revision is emptied
    // so that none from an earlier file is passed on.
    if (!*stored) {
        m_revision.reset();
        m_loaded = true;
        return std::optional<UninstallReport>();
    }
    auto report = decode((*stored)->data);
    if (!report)
        return std::unexpected(report.error());
    // Set only once the bytes have decoded, so a first read that fails leaves saving locked.
    m_revision = (*stored)->revision;
    m_loaded = true;
    return report;
}

std::expected<void, UninstallError> UninstallJournal::save(const std::optional<UninstallReport>& report) {
    // An overlapping save reports journal, where load reports busy: to the caller, the record was
    // not written.
    if (m_busy.exchange(true))
        return fail(Code::journal);
    BusyMark mark{m_busy};
    std::lock_guard lock(m_mutex);
    if (!m_loaded)
        return fail(Code::journal);
    if (report)
        if (auto valid = validate(*report); !valid)
            return valid;
    const QByteArray bytes = encode(report);
    if (bytes.size() > byteLimit)
        return fail(Code::journal);
    const auto saved = m_storage->save(bytes, m_revision);
    if (!saved)
        return fail(Code::journal);
    // Taken over before the sync check, because the store has already written the new content. If
    // the directory sync is unconfirmed the call still fails, but a later save starts from the
    // right revision.
    m_revision = saved->revision;
    if (!saved->directorySyncConfirmed)
        return fail(Code::journal);
    return {};
}

} // namespace talvorn
