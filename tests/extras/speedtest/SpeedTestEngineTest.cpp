/*
 * Runs the speed test engine through a controller against a loopback server, so its stages,
 * limits, warnings and failure sentences are checked end to end. A run measures idle latency
 * first, then downloads, then uploads. Rig joins controller and engine and keeps a copy of each
 * report on the way; quick() shrinks the limits so that runs stay short. A test usually sets the
 * server's modes, runs the Rig to its end, then compares the phase with the server's own counters.
 * The server has to be set up before the run starts, since its base address goes into the
 * settings.
 */
#include "TALVORN/extras/speedtest/SpeedTestController.h"
#include "TALVORN/extras/speedtest/SpeedTestEngine.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNetworkPath.h"
#include "tests/extras/speedtest/LoopbackSpeedServer.h"
#include "tests/support/TestSupport.h"

#include <QSslKey>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace talvorn {
namespace {

using testing::LoopbackSpeedServer;
using Kind = SpeedTestController::Phase::Kind;

// Small limits and short stages, so a whole run on loopback takes a few seconds.
SpeedTestSettings quick(const QUrl& base) {
    // Plain http has to be allowed here because the loopback server speaks it unless it is given a
    // TLS configuration. The limits count for each worker: with four of them, a run uploads 4 x
    // 600,000 = 2,400,000 bytes.
    SpeedTestSettings settings;
    settings.appleBase = base;
    settings.plainHttpAllowed = true;
    settings.downloadLimit = 1'000'000;
    settings.uploadLimit = 600'000;
    settings.stageSeconds = 1.5;
    settings.samplerPause = 0.1;
    return settings;
}

// A controller whose runs go to the loopback server with the given settings, recording every report.
struct Rig {
    // The settings are copied into the starter, so a change the caller makes later doesn't reach
    // this Rig, and each run of the same Rig uses the same values.
    explicit Rig(SpeedTestSettings settings, platform::NetworkPath* network = nullptr)
        : controller(defaults, network,
                     [this, settings](SpeedTestServer server, std::function<void(const SpeedTestProgress&)> progress,
                                      std::function<void(const SpeedTestEngine::Outcome&)> done) {
                         return SpeedTestEngine::start(
                             server, settings,
                             [this, progress](const SpeedTestProgress& report) {
                                 // Recorded before the controller sees it, so reports holds what
                                 // the engine sent, untouched by the controller's own rules about
                                 // late reports, falling fractions and the point limit.
                                 reports.append(report);
                                 progress(report);
                             },
                             std::move(done));
                     }) {}

    // Runs once and waits, bounded, for the run to end.
    void run(int milliseconds = 60000) {
        // A failed ASSERT in here returns from run() only, and the calling test goes on. That is
        // why callers check the phase or the failure sentence afterwards.
        controller.start(SpeedTestServer::apple);
        ASSERT_TRUE(testing::waitUntil([this] { return !controller.isRunning(); }, milliseconds))
            << "the run did not end in time";
    }
    // Gives a fixed text for any phase but failed, so a comparison with an expected sentence fails
    // readably when the run ended some other way.
    QString failure() const {
        return controller.phase().kind == Kind::failed ? controller.phase().message : QStringLiteral("(not failed)");
    }

    // The order matters: the controller comes last, so it is built after the defaults and reports
    // it uses and destroyed before them.
    platform::FakeDefaults defaults;
    QList<SpeedTestProgress> reports;
    SpeedTestController controller;
};

TEST(SpeedTestEngineTest, MeasuresLatencyDownloadAndUploadOnLoopback) {
    LoopbackSpeedServer server;
    Rig rig(quick(server.base()));
    rig.run();
    ASSERT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
    // Refers into the controller's phase, so it holds only as long as no new run replaces that
    // phase.
    const SpeedTestResult& result = *rig.controller.phase().result;
    EXPECT_GT(result.download, 0);
    EXPECT_GT(result.upload, 0);
    ASSERT_TRUE(result.latency);
    EXPECT_GT(*result.latency, 0);
    EXPECT_TRUE(result.jitter);
    EXPECT_EQ(result.server, QStringLiteral("Apple"));
    EXPECT_FALSE(result.warning) << result.warning->toStdString();
    // Never more than the budgets: four downloads, each with at most the one read that crossed its
    // budget, and four upload workers.
    EXPECT_LE(result.bytes, 4 * (1'000'000 + 16 * 1024) + 4 * 600'000);
    // The uploads alone make 2,400,000 bytes. The upper bound above comes to 4 x 1,016,384 +
    // 2,400,000 = 6,465,536.
    EXPECT_GE(result.bytes, 4 * 600'000);
    // Exact, unlike the downloads: a sender decides how much it sends, while a reader may receive
    // a little past its budget.
    EXPECT_EQ(server.uploadBytes, 4 * 600'000);

    // The first idle reply only warms up: eight reports, 1/24 to 8/24, before the download starts.
    ASSERT_GE(rig.reports.size(), 9);
    // The last of the eight is 8/24, so idle latency fills the first third of the whole run's
    // fraction.
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(rig.reports[index].stage, SpeedTestProgress::Stage::latency);
        EXPECT_DOUBLE_EQ(rig.reports[index].fraction, double(index + 1) / 24.0);
        EXPECT_TRUE(rig.reports[index].point.latency);
    }
    // Jitter compares samples with each other, so it can't exist before the second one.
    EXPECT_FALSE(rig.reports[0].point.jitter);
    EXPECT_TRUE(rig.reports[1].point.jitter);
    // A stage's first report is made before any byte moved.
    EXPECT_EQ(rig.reports[8].stage, SpeedTestProgress::Stage::download);
    EXPECT_FALSE(rig.reports[8].point.download);
    // One warm-up and eight timed probes make nine. Samples taken under load come on top, in a
    // number that depends on timing, so there is no upper bound.
    EXPECT_GE(server.latencyRequests, 9);
    EXPECT_EQ(server.downloadRequests, 4);
    // Saved with the points the card drew.
    EXPECT_EQ(rig.controller.history().size(), 1);
    EXPECT_EQ(result.points, rig.controller.points());
    EXPECT_TRUE(rig.defaults.data(SpeedTestController::historyKey));
}

TEST(SpeedTestEngineTest, TimesLatencyRepliesOfAtMost1024Bytes) {
    // The largest reply that is accepted, one byte more, and an empty one, which is no measurement
    // either.
    const struct {
        qint64 bytes;
        bool passes;
    } cases[] = {{1024, true}, {1025, false}, {0, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.bytes);
        LoopbackSpeedServer server;
        server.modes.latencyBytes = entry.bytes;
        Rig rig(quick(server.base()));
        rig.run();
        if (entry.passes) {
            EXPECT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
        } else {
            // Too large and empty end in the same sentence, and the run stops before it asks for a
            // download.
            EXPECT_EQ(rig.failure(), QStringLiteral("The server sent no test data. Choose the other server and try again."));
            EXPECT_EQ(server.downloadRequests, 0);
        }
    }
}

TEST(SpeedTestEngineTest, SaysWhichStatusTheServerAnsweredAndFollowsNoRedirect) {
    {
        LoopbackSpeedServer server;
        // A redirect counts as a failure like any other status. The single request seen below
        // shows that it was neither followed nor tried again.
        server.modes.latencyStatus = 301;
        Rig rig(quick(server.base()));
        rig.run();
        EXPECT_EQ(rig.failure(), QStringLiteral("The test server returned 301. Choose the other server and try again."));
        EXPECT_EQ(server.latencyRequests, 1);
    }
    {
        LoopbackSpeedServer server;
        // The latency stage passes here, so this status comes from the second stage and must reach
        // the sentence in the same way.
        server.modes.downloadStatus = 500;
        Rig rig(quick(server.base()));
        rig.run();
        EXPECT_EQ(rig.failure(), QStringLiteral("The test server returned 500. Choose the other server and try again."));
    }
}

TEST(SpeedTestEngineTest, ADownloadThatStallsFailsAtItsDeadlineAndADripCountsWhatCame) {
    {
        LoopbackSpeedServer server;
        // No body bytes arrive, so at the deadline there is nothing to work out a speed from and
        // the run fails.
        server.modes.download = LoopbackSpeedServer::Body::stall;
        Rig rig(quick(server.base()));
        rig.run();
        EXPECT_EQ(rig.failure(),
                  QStringLiteral("The server couldn't finish the test. Choose the other server and try again."));
    }
    {
        LoopbackSpeedServer server;
        // The deadline cuts this download off too, but some bytes have come, so the stage counts
        // them and the run goes on.
        server.modes.download = LoopbackSpeedServer::Body::drip;
        Rig rig(quick(server.base()));
        rig.run();
        ASSERT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
        // Four drips of 1,000 bytes every 50 ms are well under 2 Mb/s, and not nothing.
        EXPECT_GT(rig.controller.phase().result->download, 0);
        // Four workers at 1,000 bytes 20 times a second make 80,000 bytes, or 640,000 bits, a
        // second. The bound leaves about three times that as room.
        EXPECT_LT(rig.controller.phase().result->download, 2'000'000);
    }
}

TEST(SpeedTestEngineTest, WarnsOfASlowReaderAndOfLatencyLostUnderLoad) {
    {
        LoopbackSpeedServer server;
        // Each worker's first chunk is taken; the next ones are never read.
        server.modes.uploadStallAfter = 4;
        // Long enough for the first chunks to complete on a loaded machine under the sanitizers: the
        // stall is what must end the stage, not a slow start. Under load one worker's first chunk can
        // be among those stalled; the stage still keeps what the others completed. Shorter than a
        // request's own time limit, whose coarse timer may fire a little early and is another ending.
        SpeedTestSettings settings = quick(server.base());
        settings.stageSeconds = 4;
        // 4 x 1.1 = 4.4 seconds must stay below the request limit. If that default is ever
        // lowered, the test stops here instead of checking a different ending.
        ASSERT_LT(settings.stageSeconds * 1.1, settings.requestSeconds);
        Rig rig(settings);
        rig.run();
        ASSERT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
        // Running out of time isn't a failure once some chunks are complete: the run is done and
        // the warning tells how the figure came about.
        EXPECT_EQ(rig.controller.phase().result->warning,
                  QStringLiteral("The upload reached its time limit. The result uses completed transfers."));
    }
    {
        LoopbackSpeedServer server;
        // Nine is the warm-up plus the eight idle probes. Those are answered and only the samples
        // under load are lost, so the result still has latency and jitter to show.
        server.modes.latencyFailAfter = 9;
        Rig rig(quick(server.base()));
        rig.run();
        ASSERT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
        EXPECT_EQ(rig.controller.phase().result->warning,
                  QStringLiteral("Some latency samples under load weren't available. Idle latency and jitter are shown."));
    }
}

TEST(SpeedTestEngineTest, ARefusedConnectionIsTheServersFaultUnlessThisComputerIsOffline) {
    // Listening and closing again yields a port on which nothing answers. The port has to be read
    // before the close, while the socket still has one.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    {
        Rig rig(quick(base));
        rig.run();
        EXPECT_EQ(rig.failure(),
                  QStringLiteral("The server couldn't finish the test. Choose the other server and try again."));
    }
    {
        platform::FakeNetworkPath network;
        // The connection is refused just as before; only the network path differs, and it changes
        // whose fault the sentence names.
        network.set({platform::NetworkPath::Link::none, false});
        Rig rig(quick(base), &network);
        rig.run();
        EXPECT_EQ(rig.failure(), QStringLiteral("You're offline. Connect to the internet and try again."));
    }
}

TEST(SpeedTestEngineTest, TakesOnlyHttpsBasesAndSaysWhenTestDataCantBeMade) {
    {
        LoopbackSpeedServer server;
        SpeedTestSettings settings = quick(server.base());
        settings.plainHttpAllowed = false;
        Rig rig(settings);
        rig.run();
        EXPECT_EQ(rig.failure(), QStringLiteral("The test server's address isn't a secure https address. Choose the "
                                                "other server and try again."));
        // The address is turned down before anything is sent, so not even a latency probe arrives.
        EXPECT_EQ(server.latencyRequests, 0);
    }
    {
        LoopbackSpeedServer server;
        SpeedTestSettings settings = quick(server.base());
        // Stands for a random source that can't deliver. Without bytes to send there must be no
        // upload, not one filled with something else.
        settings.random = [](std::byte*, std::size_t) { return false; };
        Rig rig(settings);
        rig.run();
        EXPECT_EQ(rig.failure(), QStringLiteral("Test data couldn't be prepared. Try again."));
        EXPECT_EQ(server.uploadRequests, 0);
    }
}

TEST(SpeedTestEngineTest, WithoutTheNetworkLibraryTheRunFailsWithThePlatformsSentence) {
    const QString sentence = QStringLiteral("The network library couldn't be opened. Reinstall TALVORN and try again.");
    // The first session is the probes', the next four the downloads', then one per upload chunk.
    const struct {
        // failing counts sessions from 1. With 1 the probes have no session and nothing is sent.
        // With 2 the nine probes are through, but the first download can't begin. With 6 all four
        // downloads were made and the first upload chunk fails; latency samples taken during the
        // downloads make the probe count vary, hence the wide range from 9 to 1000.
        int failing;
        int leastLatency;
        int mostLatency;
        int downloads;
    } cases[] = {{1, 0, 0, 0}, {2, 9, 9, 0}, {6, 9, 1000, 4}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.failing);
        LoopbackSpeedServer server;
        SpeedTestSettings settings = quick(server.base());
        // The counter sits behind a shared pointer because the settings, and this function with
        // them, are copied on their way to the engine. A plain int would be counted separately in
        // each copy.
        settings.sessions = [made = std::make_shared<int>(0), failing = entry.failing, sentence]()
            -> std::expected<std::unique_ptr<platform::HttpSession>, platform::PlatformError> {
            // Raised before it is compared, so the first session is number 1.
            if (++*made == failing)
                return std::unexpected(platform::PlatformError{sentence});
            return platform::HttpSession::make();
        };
        Rig rig(settings);
        rig.run();
        EXPECT_EQ(rig.failure(), sentence);
        EXPECT_GE(server.latencyRequests, entry.leastLatency);
        EXPECT_LE(server.latencyRequests, entry.mostLatency);
        EXPECT_EQ(server.downloadRequests, entry.downloads);
        EXPECT_EQ(server.uploadRequests, 0);
        // A failed run must not write a history, not even an empty one.
        EXPECT_FALSE(rig.defaults.value(SpeedTestController::historyKey));
    }
}

TEST(SpeedTestEngineTest, AsksThatNothingIsStoredPostsRawBytesAndSendsNoCookieBack) {
    LoopbackSpeedServer server;
    server.modes.cookie = true;
    Rig rig(quick(server.base()));
    rig.run();
    ASSERT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
    // At least nine latency requests, four downloads and four uploads; samples under load may add
    // more.
    ASSERT_GE(server.heads.size(), 9 + 4 + 4);
    int uploads = 0;
    for (const QByteArray& head : server.heads) {
        SCOPED_TRACE(head.toStdString());
        // Header names may come in any case, so the whole head is lowered first. The line break in
        // front of each searched name ties it to the start of a header line.
        const QByteArray lower = head.toLower();
        EXPECT_TRUE(lower.contains("\r\ncache-control: no-store"));
        EXPECT_FALSE(lower.contains("\r\ncookie:"));
        // The space after the path is the one before the HTTP version, so this matches the end of
        // the path in the request line.
        if (lower.contains("/slurp ")) {
            ++uploads;
            EXPECT_TRUE(lower.startsWith("post "));
            EXPECT_TRUE(lower.contains("\r\ncontent-type: application/octet-stream"));
        } else {
            EXPECT_TRUE(lower.startsWith("get "));
        }
    }
    // Each upload the server counted was also found here, so none escaped the checks on method and
    // content type.
    EXPECT_EQ(uploads, server.uploadRequests);
}

TEST(SpeedTestEngineTest, StoppingMidDownloadLeavesNoHistoryAndANewStartWorks) {
    LoopbackSpeedServer server;
    // Slow delivery keeps the download stage open long enough for the stop to land in the middle
    // of it.
    server.modes.download = LoopbackSpeedServer::Body::drip;
    Rig rig(quick(server.base()));
    rig.controller.start(SpeedTestServer::apple);
    ASSERT_TRUE(testing::waitUntil([&] {
        return rig.controller.progress() && rig.controller.progress()->stage == SpeedTestProgress::Stage::download;
    }, 30000));
    rig.controller.stop();
    EXPECT_EQ(rig.controller.phase().kind, Kind::stopped);
    const qsizetype reports = rig.controller.points().size();
    // Whatever the stopped run still had under way is dropped.
    testing::waitUntil([] { return false; }, 500);
    EXPECT_EQ(rig.controller.phase().kind, Kind::stopped);
    EXPECT_EQ(rig.controller.points().size(), reports);
    EXPECT_FALSE(rig.defaults.value(SpeedTestController::historyKey));

    // The same controller and server are used again, so this run also shows that the stopped one
    // left nothing in the way. The history holds this run alone.
    server.modes.download = LoopbackSpeedServer::Body::full;
    rig.run();
    EXPECT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
    EXPECT_EQ(rig.controller.history().size(), 1);
}

// A self-signed certificate for "localhost", made for this test alone.
std::optional<std::pair<QSslCertificate, QSslKey>> localhostCertificate() {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* certificate = X509_new();
    if (!key || !certificate)
        return std::nullopt;
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from a minute ago, so a small difference between clocks can't make it not valid yet,
    // and for an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // Points into the certificate, which keeps ownership, so it isn't freed here. Using the same
    // name as issuer and signing with the certificate's own key makes it self-signed.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, as fits a self-signed one.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // The alternative name is what a client matches against the host. CA:TRUE lets the certificate
    // act as its own authority when the test hands it to the client.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"},
                                      std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // The certificate takes a copy, so the extension still has to be freed here.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Has to come after everything above: the signature covers those fields, and a later change
    // would make it invalid.
    X509_sign(certificate, key, EVP_sha256());
    // Lets a PEM writer fill a memory buffer and returns the text. The data belongs to the BIO, so
    // it is copied into the byte array before the BIO is freed.
    const auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray text(data, size);
        BIO_free(bio);
        return text;
    };
    const QByteArray certificateText = pem([&](BIO* bio) { PEM_write_bio_X509(bio, certificate); });
    const QByteArray keyText =
        pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(certificate);
    EVP_PKEY_free(key);
    // Qt gives null objects when it can't read the text, so a caller has to check both and not
    // just the optional.
    return std::pair{QSslCertificate(certificateText), QSslKey(keyText, QSsl::Rsa)};
}

TEST(SpeedTestEngineTest, RunsOverTlsWithTheServersCertificate) {
    if (!QSslSocket::supportsSsl())
        TALVORN_SKIP_UNLESS_REQUIRED("TLS is not available to Qt here");
    const auto made = localhostCertificate();
    ASSERT_TRUE(made && !made->first.isNull() && !made->second.isNull());
    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(made->first);
    serving.setPrivateKey(made->second);
    LoopbackSpeedServer server(serving);
    SpeedTestSettings settings = quick(server.base());
    // With plain http ruled out, a finished run must have gone over TLS.
    settings.plainHttpAllowed = false;
    // The certificate signed itself, so it is also the authority the client needs in order to
    // accept it.
    settings.extraAuthorities = {made->first.toPem()};
    Rig rig(settings);
    rig.run();
    EXPECT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();

    // Without the certificate's authority, the run goes nowhere.
    settings.extraAuthorities.clear();
    // Made from the changed settings; the first Rig kept its own copy. The server still presents
    // the same certificate, so the missing authority is the only difference, and the failed
    // handshake reads as a server that couldn't finish.
    Rig untrusted(settings);
    untrusted.run();
    EXPECT_EQ(untrusted.failure(),
              QStringLiteral("The server couldn't finish the test. Choose the other server and try again."));
}

TEST(SpeedTestEngineTest, Slow_MovesTheFullBudgetsOnLoopback) {
    LoopbackSpeedServer server;
    // Twice the budget is on offer, so a download has to end by the engine's own limit and not
    // because the body ran out.
    server.modes.downloadBytes = SpeedTestSettings::downloadBudget * 2;
    // Only the address and plain http are changed; budgets and stage lengths stay at their
    // defaults, which is why the wait below is longer than usual.
    SpeedTestSettings settings;
    settings.appleBase = server.base();
    settings.plainHttpAllowed = true;
    Rig rig(settings);
    rig.run(90000);
    ASSERT_EQ(rig.controller.phase().kind, Kind::done) << rig.failure().toStdString();
    const SpeedTestResult& result = *rig.controller.phase().result;
    // Each download stops at its budget, give or take the chunk that crossed it; uploads never pass theirs.
    EXPECT_LE(result.bytes, 4 * (SpeedTestSettings::downloadBudget + 16 * 1024) + 4 * SpeedTestSettings::uploadBudget);
    EXPECT_LE(server.uploadBytes, 4 * SpeedTestSettings::uploadBudget);
    EXPECT_GT(result.download, 0);
    EXPECT_GT(result.upload, 0);
    // A full-length run may send more reports than the limit, so the controller's cap is checked
    // here with real ones.
    EXPECT_LE(rig.controller.points().size(), SpeedTestController::pointLimit);
}

} // namespace
} // namespace talvorn
