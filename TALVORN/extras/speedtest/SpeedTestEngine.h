#pragma once

#include "TALVORN/extras/speedtest/SpeedTestRecords.h"
#include "platform/network/Http.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace speedtest {
struct RunToken;
}

// Why a run ended without a result.
struct SpeedTestError {
    enum class Kind {
        // The run was stopped.
        cancelled,
        // The network layer ended a request: refused, lost, timed out, cancelled by a deadline.
        network,
        // The engine's own failure, or no network library to make requests with.
        failure,
    };
    Kind kind = Kind::cancelled;
    platform::HttpError code = platform::HttpError::none;
    // Ended by one of our own time limits, whatever error the network layer then reported.
    bool timedOut = false;
    SpeedTestFailure failure;
};

// Where a run sends its requests and how much it may move. The defaults are the production ones; only
// tests on this computer lower the limits or allow plain http.
struct SpeedTestSettings {
    static constexpr qint64 downloadBudget = 48'000'000;
    static constexpr qint64 uploadBudget = 12'000'000;

    QUrl appleBase{QStringLiteral("https://mensura.cdn-apple.com")};
    QUrl cloudflareBase{QStringLiteral("https://speed.cloudflare.com")};
    // Plain http on loopback, for a test server; production takes https bases only.
    bool plainHttpAllowed = false;
    // Authorities (PEM) trusted besides the system's: the one a test server's certificate comes from.
    QList<QByteArray> extraAuthorities;

    qint64 downloadLimit = downloadBudget;
    qint64 uploadLimit = uploadBudget;
    // The reply body a latency reply or an upload's answer may have.
    qint64 replyLimit = 1024;
    double stageSeconds = 8;
    double probeSeconds = 2;
    double requestSeconds = 8;
    double resourceSeconds = 9;
    double samplerPause = 0.4;
    double reportGap = 0.25;
    qint64 smallestChunk = 128'000;
    qint64 largestChunk = 4'000'000;
    // Fills the upload buffer from the system's cryptographic generator; false when it could not.
    std::function<bool(std::byte* into, std::size_t size)> random;
    // Makes the probes' session and each transfer's own, on the run's thread; the platform's when
    // unset. Tests hand in one that fails as a missing network library does.
    std::function<std::expected<std::unique_ptr<platform::HttpSession>, platform::PlatformError>()> sessions;

    // The address of one of a server's three requests, or nothing when its base is not acceptable.
    enum class Request { latency, download, upload };
    std::optional<QUrl> address(SpeedTestServer server, Request request) const;
    // https (or http when allowed) with a host, and nothing else: no user, path, query or fragment.
    bool isAcceptableBase(const QUrl& base) const;
};

namespace speedtest {
// Reads getrandom(2) until the buffer is full.
bool systemRandom(std::byte* into, std::size_t size);
} // namespace speedtest

// One measurement in three stages (idle latency, download, upload), on a thread of its own that owns
// every request and every figure of the run. Progress reaches the main thread in the order it was
// made, and the run waits until each report has been handled; `stop` releases that wait, so the main
// thread never waits on the run. The outcome is told once on the main thread, unless the run was
// stopped first. Started from the main thread.
class SpeedTestEngine final {
public:
    using Outcome = std::expected<SpeedTestResult, SpeedTestError>;

    class Run {
    public:
        Run() = default;
        // Stops at the next check: requests are aborted, no further progress or outcome is told.
        void stop() const;
        // Waits up to `milliseconds` for the run's thread to end; true when it has.
        bool wait(int milliseconds) const;
        bool isRunning() const;

    private:
        friend class SpeedTestEngine;
        std::shared_ptr<speedtest::RunToken> m_token;
    };

    static Run start(SpeedTestServer server, SpeedTestSettings settings,
                     std::function<void(const SpeedTestProgress&)> progress, std::function<void(const Outcome&)> done);
};

} // namespace talvorn
