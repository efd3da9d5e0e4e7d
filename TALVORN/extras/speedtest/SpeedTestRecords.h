#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The two public services a run can measure against.
enum class SpeedTestServer { apple, cloudflare };

namespace speedtest {

inline constexpr SpeedTestServer allServers[] = {SpeedTestServer::apple, SpeedTestServer::cloudflare};
// "Apple", "Cloudflare": the stored and shown name.
QString serverName(SpeedTestServer server);
std::optional<SpeedTestServer> serverNamed(const QString& name);
// The name a user reads, with the host measured against: "Apple" alone does not say that the run
// goes to Apple's content network ("Apple · mensura.cdn-apple.com"). A stored name this copy does not
// know is shown as stored.
QString serverTitle(SpeedTestServer server);
QString serverTitle(const QString& storedName);

} // namespace speedtest

// One chart point. Throughput in bits per second, latency and jitter in milliseconds.
struct SpeedTestPoint {
    QDateTime date;
    std::optional<double> download;
    std::optional<double> upload;
    std::optional<double> latency;
    std::optional<double> jitter;
    friend bool operator==(const SpeedTestPoint&, const SpeedTestPoint&) = default;
};

struct SpeedTestProgress {
    enum class Stage { latency, download, upload };
    Stage stage = Stage::latency;
    // The whole run's progress, 0 to 1.
    double fraction = 0;
    SpeedTestPoint point;
    // Download body bytes received plus upload bytes of completed chunks.
    qint64 bytes = 0;

    // "Checking latency…", "Testing download…", "Testing upload…".
    static QString stageText(Stage stage);
};

// One finished run, and the element of the stored history.
struct SpeedTestResult {
    double download = 0;
    double upload = 0;
    std::optional<double> latency;
    // Never measured here; carried through when a stored record has them.
    std::optional<double> responsiveness;
    std::optional<QString> interface;
    QDateTime date;
    std::optional<double> jitter;
    std::optional<QString> server;
    qint64 bytes = 0;
    QList<SpeedTestPoint> points;
    std::optional<QString> warning;
    friend bool operator==(const SpeedTestResult&, const SpeedTestResult&) = default;
};

// The engine's own failures, each with its sentence.
struct SpeedTestFailure {
    enum class Kind {
        server,
        noData,
        randomData,
        badAddress,
        // The network library could not be opened; `reason` is the platform's sentence.
        networkLibrary,
    };
    Kind kind = Kind::noData;
    // The refused reply's HTTP status, 0 when it was not HTTP.
    int status = 0;
    // Defaulted so that the kinds with a sentence of their own are still written {kind, status}.
    QString reason = {};
    QString message() const;
    friend bool operator==(const SpeedTestFailure&, const SpeedTestFailure&) = default;
};

namespace speedtest {

// The mean absolute difference of neighbouring samples; nothing for fewer than two samples or for any
// sample that is negative or not finite.
std::optional<double> jitter(const QList<double>& samples);

// JSON forms: absent values are left out, dates are seconds since 2001-01-01 00:00:00 UTC.
QByteArray encodeHistory(const QList<SpeedTestResult>& history);
// Strict: every required key of every record, every value of its kind; any fault refuses the whole
// array.
std::expected<QList<SpeedTestResult>, QString> decodeHistory(const QByteArray& data);

// "87.3 Mb/s", "412 Mb/s".
QString throughputText(double bitsPerSecond);
// "18.4 ms", "—" when missing.
QString millisecondsText(std::optional<double> milliseconds);
// The sentence that judges a finished run.
QString verdict(const SpeedTestResult& result);

} // namespace speedtest

} // namespace talvorn
