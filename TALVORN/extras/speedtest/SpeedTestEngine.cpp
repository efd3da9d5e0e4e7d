/*
 * Measures latency, download and upload speed on a thread of its own and reports through the main
 * thread's event queue. start() makes a token shared by both threads and a RunCore that lives
 * inside the new thread's event loop. The core runs idle latency probes, then four parallel
 * downloads, then four upload workers, sampling latency beside the transfers; callbacks of one
 * step start the next. Stage numbers and ended flags filter out late callbacks. A stop sets the
 * token's flag and queues a cancel, and the thread marks the token finished once the core is gone.
 */
#include "TALVORN/extras/speedtest/SpeedTestEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <sys/random.h>

namespace talvorn {

namespace speedtest {

// What the main thread and a run's thread share: whether the run was stopped, the run's core while it
// can take a stop, and whether its thread is done. The handlers are called on the main thread only.
struct RunToken {
    // Guards cancelled, finished and core. The two handlers need no lock: they are set before the
    // thread starts and not changed afterwards.
    std::mutex mutex;
    // Signalled when a report was handled, when the run is stopped and when the thread is done;
    // hand() and wait() each test their own condition again on waking.
    std::condition_variable changed;
    bool cancelled = false;
    bool finished = false;
    QObject* core = nullptr;
    std::function<void(const SpeedTestProgress&)> progress;
    std::function<void(const SpeedTestEngine::Outcome&)> done;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
};

bool systemRandom(std::byte* into, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop asks for the rest until the buffer is full. Any other error gives up, leaving the
        // buffer partly filled.
        const ssize_t got = ::getrandom(into + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += std::size_t(got);
    }
    return true;
}

} // namespace speedtest

namespace {

using Stage = SpeedTestProgress::Stage;
using speedtest::RunToken;
using platform::HttpError;

double uptime() {
    // A steady clock, so a change of the system time during a run can't distort a duration. Only
    // differences between two readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SpeedTestError failure(SpeedTestFailure::Kind kind, int status = 0, QString reason = {}) {
    SpeedTestError error;
    error.kind = SpeedTestError::Kind::failure;
    error.failure = SpeedTestFailure{kind, status, std::move(reason)};
    return error;
}

SpeedTestError networkError(HttpError code, bool timedOut) {
    SpeedTestError error;
    error.kind = SpeedTestError::Kind::network;
    error.code = code;
    error.timedOut = timedOut;
    return error;
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// The session keeps no cache, cookies or credentials; caches on the way are asked not to keep the
// answer either, and a redirect ends the request, so its status is what the run reports.
platform::HttpRequest request(const QUrl& url, const SpeedTestSettings& settings, bool upload, double timeout) {
    platform::HttpRequest request;
    request.url = url;
    request.redirects = platform::HttpRequest::Redirects::none;
    request.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    if (upload)
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    request.transferTimeout = std::chrono::milliseconds(std::lround(timeout * 1000));
    request.extraAuthorities = settings.extraAuthorities;
    return request;
}

void armTimer(QTimer& timer, double seconds) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // Rounding up keeps a short positive wait from becoming zero: 0.0004 s gives 1 ms. A negative
    // wait becomes 0 and fires at the next turn of the event loop, and the cap of one day keeps
    // the value within an int.
    timer.start(int(std::clamp(std::ceil(seconds * 1000), 0.0, 24.0 * 3600 * 1000)));
}

// One request whose outcome matters to the run, and its exchange's events. Dismissed, it ends without
// telling anything.
class Request : public QObject {
public:
    using QObject::QObject;
    // Ends the request silently and may be called more than once. The subclasses' end() calls it
    // too, before passing on the outcome.
    virtual void dismiss() = 0;

protected:
    // `own` is a session of this request's alone, kept until its exchange is gone.
    void send(platform::HttpSession& session, const platform::HttpRequest& request,
              std::unique_ptr<platform::HttpSession> own = nullptr) {
        m_own = std::move(own);
        platform::HttpExchange::Events events;
        events.responded = [this] { responded(); };
        events.readable = [this] { received(); };
        events.sent = [this](qint64 sent, qint64 total) { this->sent(sent, total); };
        events.finished = [this] { finished(); };
        m_exchange = session.send(request, std::move(events));
    }

    platform::HttpExchange& exchange() const { return *m_exchange; }
    // Destroying a running exchange aborts it without `finished`; once ended, nothing more comes.
    void release() { m_exchange.reset(); }

    virtual void responded() {}
    virtual void received() {}
    virtual void sent(qint64, qint64) {}
    virtual void finished() = 0;

private:
    // Declared before the exchange so that it is destroyed after it: members go in reverse order,
    // and the exchange runs on this session.
    std::unique_ptr<platform::HttpSession> m_own;
    std::unique_ptr<platform::HttpExchange> m_exchange;
};

// One timed latency reply on the run's probe session.
class Probe final : public Request {
public:
    using Done = std::function<void(const std::expected<double, SpeedTestError>&)>;

    Probe(QObject* parent, platform::HttpSession& session, const platform::HttpRequest& request, qint64 limit,
          double timeout, Done done)
        : Request(parent), m_limit(limit), m_done(std::move(done)) {
        // Taken before sending, so the time includes any connection setup. That is why the first
        // idle reply isn't kept.
        m_started = uptime();
        send(session, request);
        // The timeout only aborts; finished() then reports the error, and the flag set here tells
        // a timeout from another kind of abort.
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            exchange().abort();
        });
        armTimer(m_timeout, timeout);
    }
    ~Probe() override { dismiss(); }

    void dismiss() override {
        if (m_ended)
            return;
        m_ended = true;
        m_timeout.stop();
        release();
    }

private:
    void end(const std::expected<double, SpeedTestError>& outcome) {
        if (m_ended)
            return;
        // The order matters: dismissing first sets m_ended and frees the exchange, so nothing can
        // report twice. The handler is moved out before it is called because it may start the next
        // probe or end the run, and deletion is deferred because this object's own code is still
        // on the stack.
        dismiss();
        Done done = std::move(m_done);
        deleteLater();
        done(outcome);
    }

    void received() override {
        // A refused request ends at its first data, without waiting for the rest of an error page.
        if (const auto status = exchange().status(); status && !isSuccess(*status))
            return end(std::unexpected(failure(SpeedTestFailure::Kind::server, *status)));
        std::array<char, 2048> scratch;
        qint64 got = 0;
        while ((got = exchange().read(scratch.data(), qint64(scratch.size()))) > 0) {
            m_bytes += got;
            // A reply of exactly the limit still passes; one byte more ends the probe as having no
            // usable data.
            if (m_bytes > m_limit)
                return end(std::unexpected(failure(SpeedTestFailure::Kind::noData)));
        }
    }

    void finished() override {
        if (m_ended)
            return;
        // Read before anything else, so that draining the rest of the body isn't counted as
        // latency.
        const double ended = uptime();
        const auto status = exchange().status();
        // The status is judged before the transport error, so a refusal is reported by its number
        // even if the exchange also failed.
        if (status && !isSuccess(*status))
            return end(std::unexpected(failure(SpeedTestFailure::Kind::server, *status)));
        if (exchange().error() != HttpError::none)
            return end(std::unexpected(networkError(exchange().error(), m_timedOut)));
        // Picks up bytes that arrived without a readable event of their own. This can itself end
        // the probe, hence the check after it.
        received();
        if (m_ended)
            return;
        if (!status)
            return end(std::unexpected(failure(SpeedTestFailure::Kind::server, 0)));
        if (m_bytes == 0)
            return end(std::unexpected(failure(SpeedTestFailure::Kind::noData)));
        // Seconds to milliseconds: 0.0235 s is told as 23.5.
        end((ended - m_started) * 1000.0);
    }

    qint64 m_limit;
    Done m_done;
    QTimer m_timeout;
    double m_started = 0;
    qint64 m_bytes = 0;
    bool m_timedOut = false;
    bool m_ended = false;
};

// One download or one upload chunk on a session of its own, with its own deadline. Reply bodies are
// read into a small buffer and dropped.
class Transfer final : public Request {
public:
    using Done = std::function<void(const std::expected<qint64, SpeedTestError>&)>;

    Transfer(QObject* parent, const SpeedTestSettings& settings, std::unique_ptr<platform::HttpSession> session,
             platform::HttpRequest request, const std::optional<QByteArray>& body, qint64 budget, double deadline,
             std::function<void(qint64)> bytes, Done done)
        : Request(parent)
        , m_upload(body.has_value())
        , m_budget(budget)
        , m_limit(body ? settings.replyLimit : budget)
        , m_bytes(std::move(bytes))
        , m_done(std::move(done)) {
        if (body) {
            request.method = QByteArrayLiteral("POST");
            request.body = *body;
        }
        request.readBufferSize = 64 * 1024;
        // The reference is taken before the pointer is moved. The session object stays where it
        // is, so the reference holds once send() has taken ownership.
        platform::HttpSession& network = *session;
        send(network, request, std::move(session));
        // The two timers differ in meaning. The deadline is the planned end of the stage, and a
        // download cut off there keeps its bytes; the resource timer is a hard limit that marks a
        // timeout, which finished() turns into an error.
        connect(&m_deadline, &QTimer::timeout, this, &Transfer::deadlinePassed);
        connect(&m_resource, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            exchange().abort();
        });
        armTimer(m_deadline, deadline);
        armTimer(m_resource, settings.resourceSeconds);
    }
    ~Transfer() override { dismiss(); }

    void dismiss() override {
        if (m_ended)
            return;
        m_ended = true;
        m_deadline.stop();
        m_resource.stop();
        release();
    }

private:
    void end(const std::expected<qint64, SpeedTestError>& outcome) {
        if (m_ended)
            return;
        dismiss();
        Done done = std::move(m_done);
        deleteLater();
        done(outcome);
    }

    void responded() override {
        const auto status = exchange().status();
        // Only the first status counts. received() calls this too, in case data is seen before the
        // response event.
        if (!status || m_status)
            return;
        if (!isSuccess(*status))
            return end(std::unexpected(failure(SpeedTestFailure::Kind::server, *status)));
        m_status = *status;
    }

    void received() override {
        if (!m_status) {
            responded();
            if (m_ended)
                return;
        }
        std::array<char, 16 * 1024> scratch;
        qint64 got = 0;
        while (!m_ended && (got = exchange().read(scratch.data(), qint64(scratch.size()))) > 0) {
            // Whatever arrives once the budget is used up is neither counted nor told.
            if (m_received >= m_limit)
                continue;
            // A read that crosses the limit is counted whole. With a limit of 100,000 and full
            // reads of 16,384 bytes, the sixth reaches 98,304 and the seventh 114,688, after which
            // the transfer stops.
            m_received += got;
            // Reply bytes of an upload aren't part of its figure, and m_bytes is not called for
            // one; uploadStep() passes an empty function.
            if (!m_upload) {
                m_counted += got;
                m_result = m_counted;
                m_bytes(got);
            }
            if (m_received >= m_limit || (!m_upload && m_counted >= m_budget)) {
                // Marks the abort as intended, so that finished() takes the cancellation it causes
                // as a normal end.
                m_stopped = true;
                exchange().abort();
                return;
            }
        }
    }

    void sent(qint64 sent, qint64) override {
        // The exchange tells a running total, so only the growth is added: 100 and then 250 count
        // as 100 plus 150. A repeated or smaller total adds nothing.
        if (!m_upload || sent <= m_sent)
            return;
        m_counted += sent - m_sent;
        m_sent = sent;
        m_result = m_counted;
    }

    void deadlinePassed() {
        // A download that has received something ends well at its deadline. One without a byte,
        // and an upload in any case, is aborted without m_stopped and so ends as a cancelled
        // network error, which uploadStep() judges against the stage's time.
        if (!m_upload) {
            m_result = m_counted;
            m_stopped = m_counted > 0;
        }
        exchange().abort();
    }

    void finished() override {
        if (m_ended)
            return;
        const auto status = exchange().status();
        const HttpError error = exchange().error();
        if (status && !isSuccess(*status))
            return end(std::unexpected(failure(SpeedTestFailure::Kind::server, *status)));
        // A cancellation passes only if this transfer caused it on purpose and the resource timer
        // didn't fire. Any other error fails the transfer, even with bytes counted.
        if (error != HttpError::none && !(m_stopped && !m_timedOut && error == HttpError::operationCanceled))
            return end(std::unexpected(networkError(error, m_timedOut)));
        // After a natural end there may be unread data left, which is counted here before the
        // result is judged.
        if (error == HttpError::none) {
            received();
            if (m_ended)
                return;
            if (!status)
                return end(std::unexpected(failure(SpeedTestFailure::Kind::server, 0)));
            m_status = *status;
        }
        if (!m_status || m_result <= 0)
            return end(std::unexpected(failure(SpeedTestFailure::Kind::noData)));
        end(m_result);
    }

    bool m_upload;
    qint64 m_budget;
    qint64 m_limit;
    std::function<void(qint64)> m_bytes;
    Done m_done;
    QTimer m_deadline;
    QTimer m_resource;
    int m_status = 0;
    qint64 m_received = 0;
    qint64 m_counted = 0;
    qint64 m_sent = 0;
    qint64 m_result = 0;
    bool m_stopped = false;
    bool m_timedOut = false;
    bool m_ended = false;
};

// Shared by the loop that starts a stage, the count that ends it and the expected total behind the
// progress fraction; these must agree.
constexpr int workers = 4;

// The run itself, on its thread: every figure and every request of it belongs to this object.
class RunCore final : public QObject {
public:
    RunCore(SpeedTestServer server, SpeedTestSettings settings, std::shared_ptr<RunToken> token, QEventLoop& loop)
        : m_server(server)
        , m_settings(std::move(settings))
        , m_token(std::move(token))
        , m_loop(loop) {
        m_stageStart = uptime();
        m_pause.setSingleShot(true);
        // The stage number is read when the timer fires. dismissAll() stops the timer at the end
        // of a stage, so a pause doesn't carry over into the next.
        connect(&m_pause, &QTimer::timeout, this, [this] { sample(m_stageNumber); });
    }
    // Requests are children of this object and would be deleted by the QObject base only after the
    // members, m_probes among them, are gone. Their exchanges must be released while that session
    // still exists.
    ~RunCore() override { dismissAll(); }

    void begin() {
        // All three addresses are checked before anything is sent, so a bad one fails at once, and
        // requestFor() can dereference address() without a test.
        for (const auto request : {SpeedTestSettings::Request::latency, SpeedTestSettings::Request::download,
                                   SpeedTestSettings::Request::upload})
            if (!m_settings.address(m_server, request))
                return fail(failure(SpeedTestFailure::Kind::badAddress));
        // One session serves the latency probes of the whole run, idle and under load, so that
        // later probes can use the connection the first one warmed up.
        m_probes = session();
        if (!m_probes)
            return;
        idlePass(0);
    }

    // From a stop: nothing more is told.
    void cancel() {
        if (m_ended)
            return;
        m_ended = true;
        dismissAll();
        m_loop.quit();
    }

private:
    bool checkCancelled() {
        if (m_ended)
            return true;
        // A stop is queued as an event, which can't run while the core is busy in a handler or
        // waiting in hand(). Reading the flag catches it before more work is started.
        if (m_token->isCancelled()) {
            cancel();
            return true;
        }
        return false;
    }

    void dismissAll() {
        m_pause.stop();
        // The list is emptied before the loop, so it isn't changed while it is walked. Deletion is
        // deferred because the call may come from a handler of one of these requests.
        const QList<QPointer<Request>> live = std::exchange(m_live, {});
        for (const QPointer<Request>& request : live)
            if (request) {
                request->dismiss();
                request->deleteLater();
            }
    }

    void fail(const SpeedTestError& error) {
        if (m_ended)
            return;
        m_ended = true;
        dismissAll();
        tell(std::unexpected(error));
        m_loop.quit();
    }

    void tell(const SpeedTestEngine::Outcome& outcome) {
        // The lambda owns a share of the token, so it works even after the run's thread has ended.
        // The flag is read on delivery because a stop may come between posting and handling. The
        // handler is called with the lock released: one that calls stop() or isRunning() would
        // otherwise lock the same mutex again and hang.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [token = m_token, outcome] {
                {
                    std::lock_guard lock(token->mutex);
                    if (token->cancelled)
                        return;
                }
                if (token->done)
                    token->done(outcome);
            },
            Qt::QueuedConnection);
    }

    // Hands one report to the main thread and goes on once it has been handled, or once the run was
    // stopped, whichever comes first.
    void hand(const SpeedTestProgress& progress) {
        if (m_ended)
            return;
        // Shared and not a local, because after a stop this method may return before the lambda
        // has run.
        auto handled = std::make_shared<bool>(false);
        const bool posted = QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [token = m_token, handled, progress] {
                bool cancelled = false;
                {
                    std::lock_guard lock(token->mutex);
                    cancelled = token->cancelled;
                }
                if (!cancelled && token->progress)
                    token->progress(progress);
                // The flag is set under the lock the waiter holds while testing it, so the wake-up
                // can't be missed between test and wait.
                std::lock_guard lock(token->mutex);
                *handled = true;
                token->changed.notify_all();
            },
            Qt::QueuedConnection);
        if (!posted)
            return;
        // Waiting keeps reports from piling up when the main thread is slow: at most one is
        // outstanding. Because of it, the main thread must stop a run before it blocks on that
        // run's end.
        std::unique_lock lock(m_token->mutex);
        m_token->changed.wait(lock, [&] { return *handled || m_token->cancelled; });
    }

    template <typename Made>
    Made* track(Made* request) {
        // Requests delete themselves when they end, which leaves null pointers here; they are
        // cleared out before the new one is added.
        m_live.removeAll(QPointer<Request>());
        m_live.append(QPointer<Request>(request));
        return request;
    }

    // A new session on this thread, or null once the run has failed with the platform's sentence.
    std::unique_ptr<platform::HttpSession> session() {
        auto made = m_settings.sessions();
        if (!made) {
            fail(failure(SpeedTestFailure::Kind::networkLibrary, 0, made.error().message));
            return nullptr;
        }
        return std::move(*made);
    }

    platform::HttpRequest requestFor(SpeedTestSettings::Request kind, double timeout) const {
        return request(*m_settings.address(m_server, kind), m_settings, kind == SpeedTestSettings::Request::upload,
                       timeout);
    }

    void probe(std::function<void(const std::expected<double, SpeedTestError>&)> done) {
        // The probe time is used twice: as the request's transfer timeout and for the probe's own
        // timer.
        track(new Probe(this, *m_probes, requestFor(SpeedTestSettings::Request::latency, m_settings.probeSeconds),
                        m_settings.replyLimit, m_settings.probeSeconds, std::move(done)));
    }

    // Nine idle replies; the first warms the connection up and is not kept.
    void idlePass(int pass) {
        if (checkCancelled())
            return;
        // Passes 0 to 8 send the nine probes and leave eight values in m_idle; pass 9 goes on to
        // the download. Unlike sample(), a single failed probe here fails the whole run.
        if (pass == 9)
            return startStage(false);
        probe([this, pass](const std::expected<double, SpeedTestError>& sample) {
            if (m_ended)
                return;
            if (!sample)
                return fail(sample.error());
            if (!m_warmedUp) {
                m_warmedUp = true;
            } else {
                m_idle.append(*sample);
                recordLatency(*sample);
            }
            idlePass(pass + 1);
        });
    }

    void startStage(bool upload) {
        if (checkCancelled())
            return;
        // From here on, callbacks that captured the earlier number see a mismatch and return.
        ++m_stageNumber;
        m_stage = upload ? Stage::upload : Stage::download;
        m_stageStart = uptime();
        m_lastPoint = 0;
        m_stageBytes = 0;
        m_workersDone = 0;
        if (upload) {
            // Left uninitialised because it is filled with random bytes right away. Random data
            // hardly compresses, so nothing on the way can shrink it and flatter the rate. The
            // upload workers all take their chunks from this one buffer.
            m_buffer = QByteArray(qsizetype(m_settings.uploadLimit), Qt::Uninitialized);
            if (!m_settings.random(reinterpret_cast<std::byte*>(m_buffer.data()), std::size_t(m_buffer.size())))
                return fail(failure(SpeedTestFailure::Kind::randomData));
        }
        // Forced, so the new stage shows at once. The call blocks until the report is handled, and
        // a stop may come in that time, hence the check after it.
        reportProgress(true);
        if (checkCancelled())
            return;
        const int stage = m_stageNumber;
        // Starting a worker can fail the run, for example when no session can be made, so the loop
        // looks at m_ended before each one.
        for (int worker = 0; worker < workers && !m_ended; ++worker) {
            if (upload) {
                auto state = std::make_shared<UploadState>();
                state->start = uptime();
                // The minimum keeps the first chunk within the limit when that is smaller than the
                // smallest chunk.
                state->chunk = std::min(m_settings.smallestChunk, m_settings.uploadLimit);
                uploadStep(state, stage);
            } else {
                download(stage);
            }
        }
        sample(stage);
    }

    void download(int stage) {
        const auto done = [this, stage](const std::expected<qint64, SpeedTestError>& outcome) {
            if (m_ended || stage != m_stageNumber)
                return;
            if (!outcome)
                return fail(outcome.error());
            workerDone(stage);
        };
        auto own = session();
        if (!own)
            return;
        track(new Transfer(
            this, m_settings, std::move(own), requestFor(SpeedTestSettings::Request::download, m_settings.requestSeconds),
            std::nullopt, m_settings.downloadLimit, m_settings.stageSeconds,
            [this](qint64 bytes) {
                // Download bytes count as they arrive, so a transfer cut off at the deadline still
                // adds to the rate. Uploads count only by completed chunks.
                m_stageBytes += bytes;
                m_totalBytes += bytes;
                reportProgress(false);
            },
            done));
    }

    // One worker's progress, passed from chunk to chunk by the callbacks that share it. `start` is
    // the worker's own clock, and `sent` adds up the sizes of its completed chunks.
    struct UploadState {
        double start = 0;
        qint64 sent = 0;
        qint64 chunk = 0;
    };

    // One upload worker: chunks of the shared buffer one after another, each worth about three
    // quarters of a second at the rate just measured, within the stage's time and byte limits.
    void uploadStep(const std::shared_ptr<UploadState>& state, int stage) {
        if (checkCancelled())
            return;
        // What is left of the stage for this worker. It also becomes the next chunk's deadline, so
        // the chunk can't run past the stage.
        const double remaining = m_settings.stageSeconds - (uptime() - state->start);
        if (remaining <= 0) {
            if (state->sent == 0)
                return fail(failure(SpeedTestFailure::Kind::noData));
            return workerDone(stage);
        }
        const double begun = uptime();
        const auto done = [this, state, stage, begun](const std::expected<qint64, SpeedTestError>& outcome) {
            if (m_ended || stage != m_stageNumber)
                return;
            if (!outcome) {
                const SpeedTestError& error = outcome.error();
                // Tells an abort at the deadline from a real failure. The 0.05 s of slack allows
                // for a timer that fires slightly early: in a stage of 10 s, a cut-off from 9.95 s
                // on counts as the end of the stage, and an earlier one fails the run.
                const bool cutOff = error.kind == SpeedTestError::Kind::network &&
                                    (error.code == HttpError::operationCanceled ||
                                     error.code == HttpError::timeout || error.timedOut);
                // A worker whose chunk was still going at the stage's end adds nothing, but the stage keeps
                // what the others completed: only a stage with nothing completed at all has no result.
                if (cutOff && (state->sent > 0 || m_stageBytes > 0) && !m_token->isCancelled() &&
                    uptime() - state->start >= m_settings.stageSeconds - 0.05) {
                    m_warning = QStringLiteral("The upload reached its time limit. The result uses completed transfers.");
                    return workerDone(stage);
                }
                return fail(error);
            }
            m_stageBytes += *outcome;
            m_totalBytes += *outcome;
            reportProgress(false);
            if (checkCancelled())
                return;
            const qint64 total = state->sent + state->chunk;
            // 2,000,000 bytes in 0.5 s are 4,000,000 a second, so the next chunk is 3,000,000 if
            // the chunk limits allow it. The floor of 1 ms avoids dividing by zero, and the cap of
            // 9.0e15 keeps the conversion to an integer in range.
            const double rate = double(*outcome) / std::max(uptime() - begun, 0.001) * 0.75;
            const qint64 next =
                std::clamp<qint64>(qint64(std::min(rate, 9.0e15)), m_settings.smallestChunk, m_settings.largestChunk);
            if (total >= m_settings.uploadLimit)
                return workerDone(stage);
            state->sent = total;
            // The last chunk is cut to fit: with a limit of 10 MB, 9 MB sent and 3 MB suggested,
            // it is 1 MB. The check above ensures that something is left.
            state->chunk = std::min(m_settings.uploadLimit - state->sent, next);
            uploadStep(state, stage);
        };
        auto own = session();
        if (!own)
            return;
        track(new Transfer(this, m_settings, std::move(own),
                           requestFor(SpeedTestSettings::Request::upload, m_settings.requestSeconds),
                           m_buffer.left(qsizetype(state->chunk)), state->chunk, remaining, {}, done));
    }

    // Latency while the transfers run; a failed reply ends the sampling with a warning.
    void sample(int stage) {
        // One probe is in flight at a time, and the next starts only a pause after its reply. The
        // chain ends with the stage, and startStage() begins a new one.
        if (m_ended || stage != m_stageNumber || m_workersDone >= workers)
            return;
        probe([this, stage](const std::expected<double, SpeedTestError>& sample) {
            if (m_ended || stage != m_stageNumber)
                return;
            if (!sample) {
                // The transfers go on without the samples, since the result takes latency and
                // jitter from the idle replies. A stop sets no warning.
                if (!m_token->isCancelled())
                    m_warning = QStringLiteral(
                        "Some latency samples under load weren't available. Idle latency and jitter are shown.");
                return;
            }
            recordLatency(*sample);
            if (m_ended || stage != m_stageNumber)
                return;
            m_pause.start(int(std::lround(m_settings.samplerPause * 1000)));
        });
    }

    void workerDone(int stage) {
        if (m_ended || stage != m_stageNumber)
            return;
        // Only the last of the four workers ends the stage; the others just leave their count.
        if (++m_workersDone < workers)
            return;
        // The sampler ends with the stage; its reply in flight is dropped without a warning.
        dismissAll();
        reportProgress(true);
        if (checkCancelled())
            return;
        const double elapsed = uptime() - m_stageStart;
        // Bits per second: 50,000,000 bytes in 10 s give 40,000,000, or 40 Mb/s. A zero time gives
        // infinity or no number here, which the next check turns into a failure.
        const double rate = double(m_stageBytes) * 8.0 / elapsed;
        if (m_stageBytes < 1 || !(elapsed > 0) || !std::isfinite(elapsed) || !std::isfinite(rate))
            return fail(failure(SpeedTestFailure::Kind::noData));
        // The download's rate is kept until the upload is done, because the result is built only
        // once, in finish().
        if (m_stage == Stage::download) {
            m_download = rate;
            return startStage(true);
        }
        finish(rate);
    }

    void finish(double upload) {
        if (checkCancelled())
            return;
        SpeedTestResult result;
        result.download = m_download;
        result.upload = upload;
        // The mean of the idle replies only. Samples taken under load appear in the chart points
        // but not in the result's latency or jitter.
        if (!m_idle.isEmpty()) {
            double sum = 0;
            for (const double sample : m_idle)
                sum += sample;
            result.latency = sum / double(m_idle.size());
        }
        result.jitter = speedtest::jitter(m_idle);
        result.date = QDateTime::currentDateTimeUtc();
        result.server = speedtest::serverName(m_server);
        result.bytes = m_totalBytes;
        result.warning = m_warning;
        // Set before the result is told, so a later failure or cancel finds the run ended and
        // can't send a second outcome.
        m_ended = true;
        dismissAll();
        tell(result);
        m_loop.quit();
    }

    void recordLatency(double sample) {
        m_recent.append(sample);
        // A sliding window of the last eight samples, idle and loaded alike, gives the live
        // jitter. The first loaded samples are therefore still mixed with idle ones.
        while (m_recent.size() > 8)
            m_recent.removeFirst();
        SpeedTestProgress progress;
        progress.stage = m_stage;
        // Idle replies fill the first third: three of them give 0.125 and all eight 0.333, just
        // below the download's start at 0.34. Under load the value is fixed, as a latency sample
        // says nothing about how far the transfers are.
        progress.fraction =
            m_stage == Stage::latency ? double(m_idle.size()) / 24.0 : m_stage == Stage::download ? 0.35 : 0.75;
        progress.bytes = m_totalBytes;
        progress.point.date = QDateTime::currentDateTimeUtc();
        progress.point.latency = sample;
        progress.point.jitter = speedtest::jitter(m_recent);
        hand(progress);
    }

    void reportProgress(bool force) {
        const double elapsed = uptime() - m_stageStart;
        // Limits how often the transfers report. With a gap of 0.2 s and the last point at 1.0 s,
        // a call at 1.1 s is dropped; its bytes are already counted and show in the next report.
        if (!force && elapsed - m_lastPoint < m_settings.reportGap)
            return;
        m_lastPoint = elapsed;
        // Stays empty until a byte has been counted, so the chart gets no figure instead of a
        // false zero.
        std::optional<double> rate;
        if (m_stageBytes >= 1 && elapsed > 0 && std::isfinite(elapsed)) {
            const double value = double(m_stageBytes) * 8.0 / elapsed;
            if (std::isfinite(value))
                rate = value;
        }
        const bool download = m_stage == Stage::download;
        const double expected = double(workers) * double(download ? m_settings.downloadLimit : m_settings.uploadLimit);
        const double base = download ? 0.34 : 0.67;
        SpeedTestProgress progress;
        progress.stage = m_stage;
        // Whichever is further on, bytes or time, decides, because a stage can end by either.
        // Download covers 0.34 to 0.66 and upload 0.67 to 0.99. Halfway through the time with 30%
        // of the bytes, a download shows 0.34 + 0.16 = 0.50.
        progress.fraction =
            base + 0.32 * std::min(1.0, std::max(double(m_stageBytes) / expected, elapsed / m_settings.stageSeconds));
        progress.bytes = m_totalBytes;
        progress.point.date = QDateTime::currentDateTimeUtc();
        if (download)
            progress.point.download = rate;
        else
            progress.point.upload = rate;
        hand(progress);
    }

    SpeedTestServer m_server;
    SpeedTestSettings m_settings;
    std::shared_ptr<RunToken> m_token;
    QEventLoop& m_loop;
    std::unique_ptr<platform::HttpSession> m_probes;
    // Weak pointers, because a request deletes itself after it has ended; dismissAll() skips those
    // already gone.
    QList<QPointer<Request>> m_live;
    QTimer m_pause;
    QByteArray m_buffer;
    Stage m_stage = Stage::latency;
    int m_stageNumber = 0;
    int m_workersDone = 0;
    double m_stageStart = 0;
    double m_lastPoint = 0;
    qint64 m_stageBytes = 0;
    // Both stages together; latency replies aren't included.
    qint64 m_totalBytes = 0;
    bool m_warmedUp = false;
    QList<double> m_idle;
    QList<double> m_recent;
    std::optional<QString> m_warning;
    double m_download = 0;
    bool m_ended = false;
};

} // namespace

bool SpeedTestSettings::isAcceptableBase(const QUrl& base) const {
    // Only a bare scheme and host, with a port if need be, can serve as a base, since address()
    // sets the path and query itself. User info is refused as well.
    if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty() || base.hasQuery() || base.hasFragment())
        return false;
    if (!base.path().isEmpty() && base.path() != QStringLiteral("/"))
        return false;
    const QString scheme = base.scheme().toLower();
    // Plain HTTP needs the explicit setting; any other scheme is refused.
    return scheme == QStringLiteral("https") || (plainHttpAllowed && scheme == QStringLiteral("http"));
}

std::optional<QUrl> SpeedTestSettings::address(SpeedTestServer server, Request request) const {
    QUrl url = server == SpeedTestServer::apple ? appleBase : cloudflareBase;
    if (!isAcceptableBase(url))
        return std::nullopt;
    // The two services tell the requests apart differently: this one by the last part of the path,
    // the other by the byte count in the query.
    if (server == SpeedTestServer::apple) {
        url.setPath(QStringLiteral("/api/v1/gm/") + (request == Request::latency    ? QStringLiteral("small")
                                                     : request == Request::download ? QStringLiteral("large")
                                                                                    : QStringLiteral("slurp")));
        return url;
    }
    if (request == Request::upload) {
        url.setPath(QStringLiteral("/__up"));
        return url;
    }
    url.setPath(QStringLiteral("/__down"));
    // One byte is enough for a latency probe, which needs a body that isn't empty. A download asks
    // for 48,000,000 bytes and may be cut short by its budget or deadline.
    url.setQuery(request == Request::latency ? QStringLiteral("bytes=1") : QStringLiteral("bytes=48000000"));
    return url;
}

void SpeedTestEngine::Run::stop() const {
    if (!m_token)
        return;
    std::lock_guard lock(m_token->mutex);
    if (m_token->cancelled)
        return;
    // The flag alone covers a thread that hasn't published its core yet: it reads the flag before
    // it begins and then sends nothing.
    m_token->cancelled = true;
    // Posted under the lock: the core takes itself out under the same lock before it goes, so the
    // event never reaches a gone object.
    if (QObject* core = m_token->core)
        QMetaObject::invokeMethod(core, [core] { static_cast<RunCore*>(core)->cancel(); }, Qt::QueuedConnection);
    m_token->changed.notify_all();
}

bool SpeedTestEngine::Run::wait(int milliseconds) const {
    if (!m_token)
        return true;
    // Returns false if the time runs out first. On the main thread call stop() before this, or a
    // run blocked in hand() can't go on to finish.
    std::unique_lock lock(m_token->mutex);
    return m_token->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_token->finished; });
}

bool SpeedTestEngine::Run::isRunning() const {
    if (!m_token)
        return false;
    std::lock_guard lock(m_token->mutex);
    return !m_token->finished;
}

SpeedTestEngine::Run SpeedTestEngine::start(SpeedTestServer server, SpeedTestSettings settings,
                                            std::function<void(const SpeedTestProgress&)> progress,
                                            std::function<void(const Outcome&)> done) {
    auto token = std::make_shared<RunToken>();
    token->progress = std::move(progress);
    token->done = std::move(done);
    if (!settings.random)
        settings.random = speedtest::systemRandom;
    if (!settings.sessions)
        settings.sessions = platform::HttpSession::make;
    // The lambda is mutable so that the settings can be moved on into the core, which is their
    // only user.
    QThread* thread = QThread::create([token, server, settings = std::move(settings)]() mutable {
        {
            QEventLoop loop;
            RunCore core(server, std::move(settings), token, loop);
            bool cancelled = false;
            {
                // The flag is read and the core published under one lock, so a stop either finds
                // the core and queues its cancel, or is seen here.
                std::lock_guard lock(token->mutex);
                cancelled = token->cancelled;
                token->core = &core;
            }
            if (!cancelled) {
                // Queued so that it runs inside exec(). Called directly, a failure in begin()
                // would quit a loop that isn't running yet, and exec() would then wait without
                // end.
                QMetaObject::invokeMethod(&core, [&core] { core.begin(); }, Qt::QueuedConnection);
                loop.exec();
            }
            std::lock_guard lock(token->mutex);
            // After this a stop finds no core to post to. The lock is released before the core and
            // then the loop are destroyed, in reverse order of declaration.
            token->core = nullptr;
        }
        std::lock_guard lock(token->mutex);
        // Set outside the inner block, so whoever waits for it knows that the core, its sessions
        // and its requests are already gone.
        token->finished = true;
        token->changed.notify_all();
    });
    thread->setObjectName(QStringLiteral("Speed test"));
    // Nobody holds the thread object, so it deletes itself after its end. The run handle carries
    // only the token, and its copies all refer to the same run.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    Run run;
    run.m_token = token;
    return run;
}

} // namespace talvorn
