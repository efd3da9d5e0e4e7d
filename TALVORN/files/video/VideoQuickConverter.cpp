/*
 * Converts videos in the background, either the rows of a kept list (start) or paths handed over
 * directly (convertFiles), and saves a result under its final name only once it is complete. The
 * list, the choices and the running flag are touched on the main thread; workers get copies and
 * send their results back through queued calls that first check that the converter still exists.
 * Both ways share one running flag, so one refuses to begin while the other works, and both write
 * through convertInto. Stopping is a shared atomic flag, made anew for each run, that the workers
 * poll.
 */
#include "TALVORN/files/video/VideoQuickConverter.h"

#include "TALVORN/output/HiddenOutputFile.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("VideoQuickConverter", text); }

QString notAVideo(const QString& path)
{
    return QStringLiteral("\u201C") + QFileInfo(path).fileName() + tr("\u201D isn't a video TALVORN can open.");
}

QString stoppedMessage() { return tr("Stopped. The unfinished file was removed; finished ones stay."); }

QString busyMessage() { return tr("Videos are busy with another job."); }

// The item is itself a set of facts, so the cast fills just that part and leaves the state and
// estimate at their defaults. The fresh id lets late results recognise their row.
VideoQuickItem itemFrom(const QString& path, const VideoQuickFacts& facts)
{
    VideoQuickItem item;
    static_cast<VideoQuickFacts&>(item) = facts;
    item.id = QUuid::createUuid();
    item.path = path;
    return item;
}

// Runs `apply` on the main thread while the converter still exists.
template <typename Apply>
void onMainThread(QPointer<VideoQuickConverter> converter, Apply apply)
{
    // Posted to the application object and not to the converter, which may be gone by the time the
    // call is made. The pointer is tested inside the queued call, on the thread that owns the
    // converter, so it cannot vanish between the test and the use.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [converter, apply = std::move(apply)]() mutable {
            if (converter)
                apply(*converter);
        },
        Qt::QueuedConnection);
}

// The first candidate carries no number: "Clip.mp4", then "Clip 2.mp4", "Clip 3.mp4".
QString candidateName(const QString& base, int number, const QString& extension)
{
    return (number == 1 ? base : base + QLatin1Char(' ') + QString::number(number)) + QLatin1Char('.') + extension;
}

} // namespace

VideoQuickConverter::VideoQuickConverter(platform::Defaults& defaults, NameRule nameRule,
                                         std::shared_ptr<const ArchiveWorkingNames> notes, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_nameRule(std::move(nameRule))
    , m_notes(std::move(notes))
    , m_stop(std::make_shared<std::atomic<bool>>(false))
{
    m_estimateTimer.setSingleShot(true);
    m_estimateTimer.setInterval(estimateDelayMilliseconds);
    connect(&m_estimateTimer, &QTimer::timeout, this, &VideoQuickConverter::computeEstimates);
    // Two drops can be read side by side, which is why add counts its pending reads. The single
    // thread of the other pool keeps conversions one after another.
    m_readers.setMaxThreadCount(2);
    m_work.setMaxThreadCount(1);
    restoreChoices();
}

VideoQuickConverter::~VideoQuickConverter()
{
    // The flag has to be set before waiting, or closing would last as long as the conversion under
    // way. File reading has no such flag and is waited for to its end.
    m_stop->store(true);
    m_work.waitForDone();
    m_readers.waitForDone();
}

void VideoQuickConverter::restoreChoices()
{
    const std::optional<QVariant> stored = m_defaults.value(QLatin1String(defaultsKey));
    // Nothing stored, or something that is not a map, leaves the initial choices alone and writes
    // nothing.
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = stored->toMap();
    const QVariant format = map.value(QStringLiteral("format"));
    const QVariant size = map.value(QStringLiteral("size"));
    // Only a real string is looked up, so a stored number is not converted to text first. A wrong
    // type, a missing key and an unknown name all end in the fallback below.
    const std::optional<VideoQuickFormat> chosenFormat =
        format.typeId() == QMetaType::QString ? VideoQuickMedia::formatFromRawValue(format.toString()) : std::nullopt;
    const std::optional<VideoQuickSize> chosenSize =
        size.typeId() == QMetaType::QString ? VideoQuickMedia::sizeFromRawValue(size.toString()) : std::nullopt;
    // Restored as stored: a GIF at the original size stays so.
    m_format = chosenFormat.value_or(VideoQuickFormat::mp4);
    m_size = chosenSize.value_or(VideoQuickSize::fullHD);
    // Written back at once, so an unreadable entry is replaced by the fallback in the store too.
    saveChoices();
}

// Only the format and size are kept between launches; muting, the GIF rate and the folder are not.
void VideoQuickConverter::saveChoices()
{
    m_defaults.setValue(QLatin1String(defaultsKey),
                        QVariantMap{{QStringLiteral("format"), VideoQuickMedia::rawValue(m_format)},
                                    {QStringLiteral("size"), VideoQuickMedia::rawValue(m_size)}});
}

void VideoQuickConverter::setFormat(VideoQuickFormat format)
{
    m_format = format;
    // Choosing GIF moves the original size to 1080p, which limits the width to 800. This happens
    // only at the moment the format is chosen: setSize may still select the original size
    // afterwards.
    if (format == VideoQuickFormat::gif && m_size == VideoQuickSize::original)
        m_size = VideoQuickSize::fullHD;
    saveChoices();
    refreshEstimates();
    emit changed();
}

void VideoQuickConverter::setSize(VideoQuickSize size)
{
    m_size = size;
    saveChoices();
    refreshEstimates();
    emit changed();
}

void VideoQuickConverter::setMuted(bool muted)
{
    m_muted = muted;
    refreshEstimates();
    emit changed();
}

void VideoQuickConverter::setGifRate(int rate)
{
    // A rate of 0 becomes 1 and 100 becomes 60, so at least one frame a second is asked for.
    m_gifRate = std::clamp(rate, 1, 60);
    emit changed();
}

// Without a folder, convertRow saves beside the source file.
void VideoQuickConverter::setFolder(const std::optional<QString>& folder)
{
    m_folder = folder;
    emit changed();
}

QFuture<void> VideoQuickConverter::add(const QStringList& paths)
{
    // Files still being read count as listed, so a second drop of them adds nothing.
    QStringList listed = m_reading;
    for (const VideoQuickItem& item : std::as_const(m_items))
        listed.append(QDir::cleanPath(QFileInfo(item.path).absoluteFilePath()));
    QStringList fresh;
    for (const QString& path : paths) {
        const QString standard = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Compares cleaned absolute paths, so "/a/clip.mp4" and "/a/./clip.mp4" count as one file,
        // whether the other is in the list, still being read or earlier in the same drop.
        if (!path.isEmpty() && !listed.contains(standard) && !fresh.contains(path)) {
            fresh.append(path);
            listed.append(standard);
        }
    }
    if (fresh.isEmpty() || m_running)
        return QtFuture::makeReadyFuture();
    fresh = fresh.mid(0, maximumFiles);
    // Built again after the cut, so that m_reading names just the files that will be read; a name
    // left over there would block that file from being added later.
    QStringList standard;
    for (const QString& path : std::as_const(fresh))
        standard.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    m_reading += standard;
    ++m_readsPending;
    m_loading = true;
    m_message.reset();
    emit changed();

    using Read = QList<std::pair<QString, std::optional<VideoQuickFacts>>>;
    QPointer<VideoQuickConverter> self(this);
    QFuture<Read> reading = QtConcurrent::run(&m_readers, [fresh] {
        Read read;
        for (const QString& path : fresh)
            read.append({path, VideoQuickMedia::readFacts(path)});
        return read;
    });
    return thenQueued(reading, QCoreApplication::instance(), [self, standard](const Read& read) {
        if (!self)
            return;
        // Takes out the very names this call put in; those of an overlapping drop stay.
        for (const QString& path : standard)
            self->m_reading.removeOne(path);
        // Unreadable files leave a message and the rest are still added; with several unreadable
        // ones the last is named. If a run began meanwhile, the facts are dropped, because
        // convertRow walks the list up to its current size and would take new rows into that run.
        for (const auto& [path, facts] : read) {
            if (!facts)
                self->m_message = notAVideo(path);
            else if (!self->m_running)
                self->m_items.append(itemFrom(path, *facts));
        }
        // Loading until the last of overlapping drops was read.
        self->m_loading = --self->m_readsPending > 0;
        self->refreshEstimates();
        emit self->changed();
    });
}

void VideoQuickConverter::remove(const QUuid& id)
{
    // Rows stay put during a run, since convertRow and its callbacks find them by index.
    if (m_running)
        return;
    const qsizetype before = m_items.size();
    m_items.removeIf([&id](const VideoQuickItem& item) { return item.id == id; });
    if (m_items.size() != before) {
        refreshEstimates();
        emit changed();
    }
}

void VideoQuickConverter::clear()
{
    if (m_running)
        return;
    m_items.clear();
    m_message.reset();
    emit changed();
}

qint64 VideoQuickConverter::totalBytes() const
{
    qint64 total = 0;
    for (const VideoQuickItem& item : m_items)
        total += item.bytes;
    return total;
}

std::optional<qint64> VideoQuickConverter::estimatedTotal() const
{
    if (m_items.isEmpty())
        return std::nullopt;
    qint64 total = 0;
    for (const VideoQuickItem& item : m_items) {
        // One row without an estimate makes the whole total unknown, as a sum without it would be
        // too low.
        if (!item.estimate)
            return std::nullopt;
        total += *item.estimate;
    }
    return total;
}

QStringList VideoQuickConverter::savedFiles() const
{
    QStringList saved;
    for (const VideoQuickItem& item : m_items) {
        // The state's text is the saved file only when the row is done; on a failed row the same
        // field holds the error message.
        if (item.state.kind == VideoQuickItem::State::Kind::done)
            saved.append(item.state.text);
    }
    return saved;
}

void VideoQuickConverter::refreshEstimates()
{
    // Stopping first also drops a pass that is waiting when the list has become empty or a run has
    // begun.
    m_estimateTimer.stop();
    if (m_items.isEmpty() || m_running)
        return;
    // Quick changes of the choices lead to one pass.
    m_estimateTimer.start();
}

void VideoQuickConverter::computeEstimates()
{
    if (m_running)
        return;
    bool any = false;
    for (VideoQuickItem& item : m_items) {
        const std::optional<qint64> estimate =
            VideoQuickMedia::estimateBytes(item, m_format, m_size, m_muted, m_gifRate);
        // Signals only when an estimate really changed, so a pass with the same results causes no
        // redraw.
        any = any || estimate != item.estimate;
        item.estimate = estimate;
    }
    if (any)
        emit changed();
}

// "Trip.mov" gives "Trip" for audio, "Trip (GIF)" for a GIF and "Trip (1080p)" for a video at that
// size. At the original size it is "Trip (HEVC)" for HEVC and "Trip (converted)" for MP4 and MOV.
// Only the last extension is dropped, so "a.b.mov" keeps "a.b".
QString VideoQuickConverter::outputBaseName(const QString& source, VideoQuickFormat format, VideoQuickSize size)
{
    const QString base = QFileInfo(source).completeBaseName();
    switch (format) {
    case VideoQuickFormat::audio: return base;
    case VideoQuickFormat::gif: return base + QStringLiteral(" (GIF)");
    case VideoQuickFormat::mp4:
    case VideoQuickFormat::hevc:
    case VideoQuickFormat::mov: break;
    }
    if (size != VideoQuickSize::original)
        return base + QStringLiteral(" (") + VideoQuickMedia::sizeLabel(size) + QLatin1Char(')');
    return base + (format == VideoQuickFormat::hevc ? QStringLiteral(" (HEVC)") : QStringLiteral(" (converted)"));
}

// Runs on a worker thread and uses only its arguments, never the converter's members. The hidden
// file is created, written, finished and then published; a failure or stop before publishing
// discards it.
std::expected<QString, VideoQuickFailure> VideoQuickConverter::convertInto(const QString& source, const QString& folder,
                                                                           const QString& base, VideoQuickFormat format,
                                                                           VideoQuickSize size, bool muted, int gifRate,
                                                                           const ArchiveCancellation& cancellation,
                                                                           const VideoQuickMedia::Progress& progress,
                                                                           const ArchiveWorkingNames* notes)
{
    const QString extension = VideoQuickMedia::extension(format);
    // Refused before anything is made, so no file is left to remove.
    auto made = HiddenOutputFile::create(folder, candidateName(base, 1, extension), notes);
    if (!made)
        return std::unexpected(VideoQuickFailure::ofWrite(made.error()));
    auto converted = VideoQuickMedia::convert(source, made->descriptor(), format, size, muted, gifRate, cancellation, progress);
    // Finished only after a successful conversion. The success filled in otherwise is a
    // placeholder, so the error returned below is the conversion's own.
    const auto synced = converted ? made->finish() : std::expected<void, int>();
    // Cancellation is asked once more after finishing, so a stop that arrives at the very end
    // still leaves no file.
    if (!converted || !synced || isCancelled(cancellation)) {
        made->discard();
        // A stop wins over any error, so the row is not shown as failed because of it.
        if (isCancelled(cancellation))
            return std::unexpected(VideoQuickFailure{VideoQuickFailure::Kind::cancelled, {}});
        return std::unexpected(converted ? VideoQuickFailure::ofWrite(synced.error()) : converted.error());
    }
    // The first free name, and never over a file that took that name since it was seen free.
    auto published = made->publish([&](int number) { return candidateName(base, number, extension); }, highestNumber);
    if (!published)
        return std::unexpected(VideoQuickFailure::ofWrite(published.error()));
    return *published;
}

void VideoQuickConverter::start()
{
    if (m_running || m_items.isEmpty())
        return;
    m_running = true;
    m_message.reset();
    m_estimateTimer.stop();
    // Rows finished in an earlier run are reset too and get converted again.
    for (VideoQuickItem& item : m_items)
        item.state = {};
    // A copy of the choices, so changing the format or folder during the run does not affect the
    // rows still to come. The two zeros are the counts of saved and failed files.
    m_run = RunChoices{m_format, m_size, m_muted, m_gifRate, m_folder, 0, 0};
    // A new flag and not a cleared one: work that still holds the old flag keeps seeing its own
    // stop.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    emit changed();
    convertRow(0);
}

void VideoQuickConverter::stop()
{
    // Only raises the flag and returns at once; the run ends when the worker notices and its
    // outcome comes back.
    m_stop->store(true);
}

// Handles one row and calls itself for the next from the continuation, so the main thread is free
// in between. It ends through finishRun after the last row or once a stop is seen.
void VideoQuickConverter::convertRow(int index)
{
    if (index >= m_items.size() || m_stop->load()) {
        finishRun(m_stop->load());
        return;
    }
    // This reference survives the signal below because add, remove and clear leave the list alone
    // during a run.
    VideoQuickItem& item = m_items[index];
    item.state = VideoQuickItem::State{VideoQuickItem::State::Kind::working, 0, {}};
    emit changed();

    const QString source = item.path;
    const QUuid id = item.id;
    const QString folder = m_run.folder.value_or(QFileInfo(source).absolutePath());
    QString base = outputBaseName(source, m_run.format, m_run.size);
    if (m_nameRule)
        base = m_nameRule(base);
    const RunChoices run = m_run;
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    QPointer<VideoQuickConverter> self(this);
    const auto progress = [self, index, id](double fraction) {
        onMainThread(self, [index, id, fraction](VideoQuickConverter& converter) {
            // Progress is queued and may arrive late, so it counts only if the same item is still
            // at this index and still working. Otherwise a finished row could have its progress
            // overwritten.
            if (index < converter.m_items.size() && converter.m_items[index].id == id &&
                converter.m_items[index].state.kind == VideoQuickItem::State::Kind::working) {
                converter.m_items[index].state.progress = fraction;
                emit converter.changed();
            }
        });
    };
    QFuture<std::expected<QString, VideoQuickFailure>> converting =
        QtConcurrent::run(&m_work, [source, folder, base, run, stop, progress, notes = m_notes] {
            return convertInto(source, folder, base, run.format, run.size, run.muted, run.gifRate,
                               [stop] { return stop->load(); }, progress, notes.get());
        });
    thenQueued(converting, QCoreApplication::instance(), [self, index, id](const std::expected<QString, VideoQuickFailure>& outcome) {
        if (!self)
            return;
        if (index < self->m_items.size() && self->m_items[index].id == id) {
            VideoQuickItem::State& state = self->m_items[index].state;
            if (outcome) {
                state = {VideoQuickItem::State::Kind::done, 1, *outcome};
                ++self->m_run.saved;
            } else if (outcome.error().kind == VideoQuickFailure::Kind::cancelled) {
                // A stopped row goes back to its untouched state and counts neither as saved nor
                // as failed.
                state = {};
            } else {
                state = {VideoQuickItem::State::Kind::failed, 0, outcome.error().message()};
                ++self->m_run.failed;
            }
        }
        // Called after a failure too, so one bad file does not end the run; a stop is caught at
        // the top of the next call.
        self->convertRow(index + 1);
    });
}

void VideoQuickConverter::finishRun(bool stopped)
{
    // Cleared before the signal, so a listener may start the next run right away. A stop takes
    // precedence in the message, then failures: two saved and one failed reads "2 saved, 1
    // couldn't be converted."
    m_running = false;
    if (stopped)
        m_message = stoppedMessage();
    else if (m_run.failed > 0)
        m_message = tr("%1 saved, %2 couldn't be converted.").arg(m_run.saved).arg(m_run.failed);
    else if (m_run.saved == 1)
        m_message = tr("Saved.");
    else
        m_message = tr("Saved %1 files.").arg(m_run.saved);
    emit changed();
}

// Leaves the list and its message alone and puts everything into the returned result. Being busy
// is also answered with a finished result, carrying a message and no files.
QFuture<VideoQuickDirectResult> VideoQuickConverter::convertFiles(const QStringList& paths, VideoQuickFormat format,
                                                                   VideoQuickSize size)
{
    if (m_running)
        return QtFuture::makeReadyFuture(VideoQuickDirectResult{{}, busyMessage(), {}});
    if (paths.isEmpty())
        return QtFuture::makeReadyFuture(VideoQuickDirectResult{});
    m_running = true;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    emit changed();
    const QStringList taken = paths.mid(0, maximumFiles);
    const qsizetype leftOut = paths.size() - taken.size();
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    // Called on the worker thread here, while convertRow calls it on the main thread, so the rule
    // has to work on either.
    const NameRule rule = m_nameRule;
    QPointer<VideoQuickConverter> self(this);
    auto converting = QtConcurrent::run(&m_work, [taken, leftOut, format, size, stop, rule, notes = m_notes] {
        VideoQuickDirectResult result;
        bool stopped = false;
        for (const QString& source : taken) {
            // A stop ends the batch: the files after it never start.
            if (stop->load()) {
                stopped = true;
                break;
            }
            const std::optional<VideoQuickFacts> facts = VideoQuickMedia::readFacts(source);
            if (!facts) {
                result.message = notAVideo(source);
                continue;
            }
            QString base = outputBaseName(source, format, size);
            if (rule)
                base = rule(base);
            // Saved beside the source, with sound kept, 12 GIF frames a second and no progress
            // reports.
            auto made = convertInto(source, QFileInfo(source).absolutePath(), base, format, size,
                                    false, 12, [stop] { return stop->load(); }, {}, notes.get());
            if (made) {
                result.saved.append(*made);
                if (const QString dropped = facts->leftOut(format, false); !dropped.isEmpty())
                    result.notes.append(QFileInfo(source).fileName() + QStringLiteral(": ") + dropped);
            } else if (made.error().kind == VideoQuickFailure::Kind::cancelled)
                stopped = true;
            else
                result.message = QFileInfo(source).fileName() + QStringLiteral(": ") +
                                 made.error().message();
        }
        // A stop replaces the message of an earlier failure. Otherwise the sentence about files
        // over the limit is added after it, so neither is lost.
        if (stopped)
            result.message = stoppedMessage();
        else if (leftOut > 0) {
            const QString dropped =
                tr("Only the first %1 files were converted; %2 more were left as they are.")
                    .arg(maximumFiles)
                    .arg(leftOut);
            result.message = result.message ? *result.message + QLatin1Char(' ') + dropped : dropped;
        }
        return result;
    });
    return thenQueued(converting, QCoreApplication::instance(), [self](const VideoQuickDirectResult& result) {
        if (self) {
            // Cleared on the main thread before the result is passed on, so the caller can begin
            // another batch on receiving it. The result is handed over even when the converter is
            // gone.
            self->m_running = false;
            emit self->changed();
        }
        return result;
    });
}

} // namespace talvorn
