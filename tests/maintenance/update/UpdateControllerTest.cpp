/*
 * Drives the update controller from a check through download and verification to the swap, against
 * a small HTTP or HTTPS server on this computer and with a fake clock and settings. A test scripts
 * the server's answers, calls the controller and waits until its phase settles, then reads the
 * phase, the log of requests and the counts of windows and terminations. The view tests attach the
 * real window and settings group to the same controller and follow its phases. Answers have to be
 * in place before a check starts, and the request log is cleared before an installation so that it
 * lists downloads only.
 */
#include "TALVORN/maintenance/update/UpdateController.h"
#include "TALVORN/maintenance/update/UpdateDownload.h"
#include "TALVORN/maintenance/update/UpdateSettingsGroup.h"
#include "TALVORN/maintenance/update/UpdateWindowView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "platform/appearance/Appearance.h"
#include <QAbstractButton>
#include <QProgressBar>
#include <QTest>
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/update/UpdateFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = UpdateController::Phase::Kind;
using namespace std::chrono_literals;

// A release service on this computer, plain or over TLS with the test authority's certificate, that
// answers each path from a table and logs every request it receives.
class ReleaseServer : public QObject {
public:
    // Starts one of the two member servers on a free port. The base address can be put together
    // only after listen, as the port is not known before.
    explicit ReleaseServer(bool tls) {
        QTcpServer* server = &m_plain;
        if (tls) {
            QFile cert(TALVORN_MAINTENANCE_TLS "/server.pem"), key(TALVORN_MAINTENANCE_TLS "/server.key");
            // gtest's fatal assertions cannot be used in a constructor, so a missing certificate
            // or key is reported here without ending the test.
            EXPECT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(cert.readAll()));
            configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
            m_tls.setSslConfiguration(configuration);
            server = &m_tls;
            // A TLS socket joins the queue only after its handshake, while newConnection may fire
            // earlier, when there is nothing to take yet. The plain server has no such gap.
            connect(&m_tls, &QSslServer::pendingConnectionAvailable, this, [this] { accept(m_tls); });
        } else {
            connect(&m_plain, &QTcpServer::newConnection, this, [this] { accept(m_plain); });
        }
        EXPECT_TRUE(server->listen(QHostAddress::LocalHost));
        // The plain base spells the host as a number. The test of refused downloads relies on
        // that: localhost with the same port counts there as another host.
        m_base = QStringLiteral("%1://%2:%3/releases")
                     .arg(tls ? "https" : "http", tls ? "localhost" : "127.0.0.1")
                     .arg(server->serverPort());
    }
    QUrl base() const { return QUrl(m_base); }
    QString url(const QString& path) const { return m_base + path; }

    // Stores the complete raw response for a path below /releases and replaces an earlier one. The
    // body is appended after the placeholders are filled in, so percent signs in a zip archive are
    // not taken for more of them. Content-Length follows from the body, which keeps the two in
    // step.
    void answer(const QString& path, int status, const QByteArray& body) {
        answers[QStringLiteral("/releases") + path] =
            QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: %2\r\nConnection: close\r\n\r\n")
                .arg(status)
                .arg(body.size())
                .toLatin1() +
            body;
    }
    QHash<QString, QByteArray> answers;
    QStringList asked;

private:
    void accept(QTcpServer& server) {
        // One signal may stand for several waiting connections, so the queue is emptied. The
        // sockets belong to the server, which frees them.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                const QByteArray request = socket->readAll();
                // The path is the second word of the request line: "GET /releases/latest.json
                // HTTP/1.1" gives /releases/latest.json. With no second word, value returns an
                // empty array where indexing would run past the end.
                const QString path = QString::fromLatin1(request.split(' ').value(1));
                // Logged before the special paths are handled, so stalled and dropped requests
                // count too.
                asked << path;
                // A path under /releases/stall never gets its answer: the transfer stays under way.
                if (path.startsWith(QStringLiteral("/releases/stall")))
                    return;
                // One under /releases/drop loses its connection before any answer.
                if (path.startsWith(QStringLiteral("/releases/drop"))) {
                    // abort closes the connection at once, without an HTTP answer, so the client
                    // sees a lost connection and no status.
                    socket->abort();
                    return;
                }
                // A path without a scripted answer gets 500, not 404: the controller reads a 404
                // on a check as up to date, which would hide a request that nobody expected.
                socket->write(answers.value(path, "HTTP/1.1 500 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
                // Closes only after the bytes written above have gone out.
                socket->disconnectFromHost();
            });
        }
    }
    QSslServer m_tls;
    QTcpServer m_plain;
    QString m_base;
};

// Describes a release that can be offered, for tests that end before an archive is verified. Tests
// that go as far as verification make theirs with releaseFor from an archive and a key. The
// default size of 100 bytes is what the download cases measure their bodies against.
QByteArray releaseJson(const QString& build, qint64 bytes = 100, const QString& url = {}) {
    Release release;
    release.id = "r" + build;
    release.version = "2.2";
    release.build = build;
    release.url = url.isEmpty() ? QStringLiteral("https://talvorn.app/TALVORN.zip") : url;
    release.bytes = bytes;
    release.sha256 = QString(64, '0');
    release.signature = "c2ln";
    release.keyId = "test-key";
    return QJsonDocument(release.toJson()).toJson();
}

// Whitespace after a JSON value is allowed, so padding changes the size and not the meaning. The
// size must not be below the length of the JSON, as nothing is cut off.
QByteArray padded(QByteArray json, qsizetype size) {
    json.append(QByteArray(size - json.size(), ' '));
    return json;
}

// Holds what one controller needs and outlives it: server, clock, settings and folder. Unless a
// test scripts another answer, the server offers build 121 to a controller that runs build 120.
struct Updates {
    explicit Updates(bool tls = false)
        : server(tls) {
        clock.setWall(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
        server.answer("/latest.json", 200, releaseJson("121"));
    }
    // Builds a controller from what the caller sets, chiefly installer, application and
    // authorities, and overwrites the shared fields. A second call replaces the first controller,
    // so references to it are dead from then on, but the settings stay and the next controller
    // finds what the last one stored.
    UpdateController& make(UpdateController::Dependencies extra = {}) {
        UpdateController::Dependencies d = std::move(extra);
        d.defaults = defaults;
        d.clock = &clock;
        d.base = server.base();
        // One below the build offered by default, so 121 is newer, 120 is the same and 119 is
        // older.
        d.currentBuild = 120;
        d.currentVersion = "2.1";
        d.systemVersion = "2.36";
        d.updateFolder = folder + "/cache/Update";
        // Both callbacks only count: no window opens, and a request to quit leaves the test
        // process running.
        d.showWindow = [this] { ++windows; };
        d.terminate = [this] { ++terminations; };
        controller = std::make_unique<UpdateController>(std::move(d));
        return *controller;
    }
    // True as soon as the phase is not checking, and so at once when no check was started. Tests
    // therefore also look at the request count where it matters that one ran.
    bool settled() {
        return waitUntil([this] { return controller->phase().kind != Kind::checking; }, 5000);
    }
    // Checks with `release` offered and, once the check has found it, begins installing it with what
    // the server was asked so far forgotten; false when the check did not find it.
    bool install(const UpdateInstaller& installer, const QByteArray& release) {
        server.answer("/latest.json", 200, release);
        // Without the application path an installation would stop at cannotReplace before its
        // download is looked at.
        UpdateController::Dependencies d;
        d.installer = installer;
        d.application = folder + "/Applications/TALVORN";
        UpdateController& updates = make(std::move(d));
        updates.check(true);
        if (!settled() || updates.phase().kind != Kind::available)
            return false;
        // The check's own request is dropped from the log, so an empty log afterwards proves that
        // no download was asked for.
        server.asked.clear();
        updates.install();
        return true;
    }

    QString folder = temporaryFolder();
    ReleaseServer server;
    platform::FakeContinuousClock clock;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    // Declared after the clock it points to, so it is destroyed first.
    std::unique_ptr<UpdateController> controller;
    int windows = 0;
    int terminations = 0;
};

TEST(UpdateController, ChecksTwentySecondsAfterStartThenOnlyPastTheGateAndAfterAWake) {
    Updates u;
    UpdateController& updates = u.make();
    // A check made a minute ago would hold back one that follows a wake; the first check after
    // start has to run all the same.
    u.defaults->setValue(UpdateController::lastCheckKey, double(u.clock.wallNow().addSecs(-60).toSecsSinceEpoch()));
    updates.start();
    u.clock.advance(19s);
    EXPECT_TRUE(u.server.asked.isEmpty());
    u.clock.advance(1s);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(u.server.asked.size(), 1) << "the first check ignores how recent the last one was";
    EXPECT_EQ(updates.phase().kind, Kind::available);
    EXPECT_EQ(u.windows, 1) << "offered by the rule";

    // The gate is measured from the last check: 600 seconds are too few, while 600 + 2,701 = 3,301
    // are enough. The wake itself starts the check, with no delay of 20 seconds.
    u.clock.advance(600s);
    updates.systemDidWake();
    EXPECT_EQ(u.server.asked.size(), 1) << "a wake ten minutes later runs none";
    u.clock.advance(2701s);
    updates.systemDidWake();
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(u.server.asked.size(), 2) << "3,301 seconds after the last check";

    // Switched off, even a wake long past the gate asks nothing.
    updates.setChecksAutomatically(false);
    u.clock.advance(10000s);
    updates.systemDidWake();
    EXPECT_EQ(u.server.asked.size(), 2);
    // Switching on again does not wait for the next wake: it behaves like a start, with the same
    // delay of 20 seconds and no regard for the gate.
    updates.setChecksAutomatically(true);
    u.clock.advance(20s);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(u.server.asked.size(), 3) << "switched on again: a forced check 20 seconds later";
    EXPECT_EQ(u.defaults->boolean(UpdateController::automaticKey), true);
}

TEST(UpdateController, OffersOnlyNewerBuildsForThisSystemAndFailsQuietlyWhenAutomatic) {
    struct Case {
        int status;
        QByteArray body;
        bool user;
        Kind kind;
        int windows;
    };
    // Two rules decide the window count. An automatic check opens the window only for an offer,
    // and a failed one falls back to idle without a word; a user's check opens it whatever comes
    // out. A 404 means that no release is published and counts as up to date. The build text 12a
    // reads as 0, which is not newer than 120.
    const QList<Case> cases{
        {200, releaseJson("120"), false, Kind::upToDate, 0},
        {200, releaseJson(" 121 "), false, Kind::available, 1},
        {200, releaseJson("12a"), true, Kind::upToDate, 1},
        {404, {}, true, Kind::upToDate, 1},
        {500, {}, false, Kind::idle, 0},
        {500, {}, true, Kind::failed, 1},
        {200, "{\"id\":1}", true, Kind::failed, 1},
        // A release answer is held to 64 KiB, its whitespace included; a large page of any other
        // status is no release answer and is not held to it.
        {200, padded(releaseJson("121"), 64 * 1024), false, Kind::available, 1},
        {200, padded(releaseJson("121"), 64 * 1024 + 1), true, Kind::failed, 1},
        {200, padded(releaseJson("121"), 1024 * 1024), true, Kind::failed, 1},
        {404, QByteArray(256 * 1024, 'x'), true, Kind::upToDate, 1},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that window counts and remembered checks do not carry
        // over.
        Updates u;
        u.server.answer("/latest.json", c.status, c.body);
        UpdateController& updates = u.make();
        updates.check(c.user);
        ASSERT_TRUE(u.settled());
        // Bodies here reach one MiB, so only their first 40 bytes go into the message.
        EXPECT_EQ(updates.phase().kind, c.kind) << c.status << " " << c.body.left(40).toStdString();
        EXPECT_EQ(u.windows, c.windows) << c.status;
        if (c.kind == Kind::failed) {
            // The check names the server it asked and what went wrong there.
            const QString& said = updates.phase().message;
            EXPECT_TRUE(said.startsWith(QStringLiteral("TALVORN couldn't check for updates at 127.0.0.1. ")))
                << said.toStdString();
            EXPECT_TRUE(updates.phase().duringCheck);
            // The causes are tried in this order: a status other than success first, then the
            // size, then the content. The padded bodies are valid descriptions, so only their size
            // can have refused them.
            const QString cause = c.status == 500 ? QStringLiteral("The server answered with status 500 instead of a release.")
                                  : c.body.size() > 64 * 1024 ? QStringLiteral("Its answer is larger than any description of a release.")
                                                               : QStringLiteral("Its answer is not a description of a release.");
            EXPECT_TRUE(said.endsWith(cause)) << said.toStdString();
        }
    }
    // A release that names no minimum runs on every system, and a minimum equal to the running
    // version is enough.
    EXPECT_TRUE(UpdateController::supportsSystem(std::nullopt, "2.36"));
    EXPECT_TRUE(UpdateController::supportsSystem("2.36", "2.36"));
    EXPECT_FALSE(UpdateController::supportsSystem("99", "2.36"));
    EXPECT_TRUE(UpdateController::supportsSystem("2.x.1", "2.36")) << "2.x.1 means 2.1.0";
}

TEST(UpdateController, SkipAndRemindLaterKeepTheWindowClosedOnlyForThatBuildAndItsDay) {
    Updates u;
    UpdateController& updates = u.make();
    updates.check(false);
    ASSERT_TRUE(u.settled());
    ASSERT_EQ(u.windows, 1);
    // Stores the build together with the time of the request, so the pause holds for build 121 and
    // not for a later one.
    updates.remindLater();
    EXPECT_EQ(u.defaults->integer(UpdateController::remindBuildKey), 121);
    // One second short of a day; the two seconds further down bring it to 86,401, one second past
    // it.
    u.clock.advance(86399s);
    EXPECT_FALSE(updates.shouldOffer(121));
    EXPECT_TRUE(updates.shouldOffer(122)) << "a newer build opens at once";
    u.clock.advance(2s);
    EXPECT_TRUE(updates.shouldOffer(121));

    // Skipping acts on the release on offer, so a finished check has to put one there first.
    updates.check(false);
    ASSERT_TRUE(u.settled());
    updates.skipThisVersion();
    EXPECT_FALSE(updates.shouldOffer(121));
    // The check just above opened the window again, so what follows is compared with this count
    // instead of a fixed number.
    const int before = u.windows;
    updates.check(false);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(updates.phase().kind, Kind::available);
    EXPECT_EQ(u.windows, before) << "an automatic check leaves a skipped build without a window";
    updates.check(true);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(u.windows, before + 1) << "a user's check always shows it";
}

TEST(UpdateController, AUserCheckDuringAnAutomaticOneSendsOneRequestAndOpensTheWindow) {
    Updates u;
    // Build 119 is older than the running one, and an automatic check stays silent about that. The
    // single window expected below can only come from the user's check having joined the one under
    // way.
    u.server.answer("/latest.json", 200, releaseJson("119"));
    UpdateController& updates = u.make();
    updates.check(false);
    updates.check(true);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(u.server.asked.size(), 1);
    EXPECT_EQ(updates.phase().kind, Kind::upToDate);
    EXPECT_EQ(u.windows, 1);
}

// An automatic check that fails while the window is open: a silent idle would have the window say
// "You're up to date!" although nothing was found.
TEST(UpdateController, AnAutomaticCheckThatFailsWhileTheWindowIsOpenShowsTheFailureThere) {
    Updates u;
    u.server.answer("/latest.json", 500, {});
    UpdateController& updates = u.make();
    UpdateWindowView window(updates, {});
    KitEnvironment::setAppearance(&window, platform::AppearanceState{});
    // The window callback merely counts, so what tells the controller that its window is open is
    // this user's check. That holds until windowWillClose is called.
    updates.check(true);
    ASSERT_TRUE(u.settled());
    ASSERT_EQ(updates.phase().kind, Kind::failed);
    ASSERT_EQ(u.windows, 1);

    // The same failing answer, now to an automatic check. The phase must come back to failed, as
    // idle is shown under the same heading as up to date.
    updates.check(false);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(updates.phase().kind, Kind::failed);
    EXPECT_TRUE(updates.phase().duringCheck);
    EXPECT_EQ(window.heading(), QStringLiteral("TALVORN couldn't check for updates"));

    // The second half replaces an offer by a failure: the automatic check finds build 121, then
    // the next one gets a 500 while the offer is still on screen.
    u.server.answer("/latest.json", 200, releaseJson("121"));
    updates.check(false);
    ASSERT_TRUE(u.settled());
    ASSERT_EQ(updates.phase().kind, Kind::available);
    u.server.answer("/latest.json", 500, {});
    updates.check(false);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(window.heading(), QStringLiteral("TALVORN couldn't check for updates")) << "an offer on screen too";

    // Closed by the user, the window waits for nobody: the next failure is quiet again.
    updates.windowWillClose();
    // The count before the last check; a quiet failure must leave it as it is.
    const int shown = u.windows;
    updates.check(false);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(updates.phase().kind, Kind::idle);
    EXPECT_EQ(u.windows, shown);
}

TEST(UpdateController, RefusesDownloadsAwayFromTheServiceBeforeAnyRequest) {
    Updates u;
    // The key goes by the same id as the one in releaseJson, so the check for a known key passes
    // and the refusals below come from the size or the address alone.
    UpdateInstaller installer = UpdateInstaller::withKeysForTesting({{"test-key", QByteArray(32, '\x11')}});
    struct Case {
        const char* what;
        qint64 bytes;
        QString url;
    };
    const QString port = QString::number(u.server.base().port());
    // Each row has one thing wrong. The allowed size runs from 1 to 1,073,741,824 bytes, so 0 and
    // one byte more than a gibibyte are refused. The last two rows lead to the same computer and
    // port, but differ from the base in host or in scheme.
    const QList<Case> cases{
        {"no bytes", 0, u.server.url("/TALVORN-121.zip")},
        {"over a gibibyte", (qint64(1) << 30) + 1, u.server.url("/TALVORN-121.zip")},
        {"another host", 100, "http://localhost:" + port + "/releases/TALVORN-121.zip"},
        {"another scheme", 100, "https://127.0.0.1:" + port + "/releases/TALVORN-121.zip"},
    };
    // The application has to exist, or the installation would end with cannotReplace and never
    // reach the address.
    QDir().mkpath(u.folder + "/Applications/TALVORN");
    for (const Case& c : cases) {
        ASSERT_TRUE(u.install(installer, releaseJson("121", c.bytes, c.url))) << c.what;
        UpdateController& updates = *u.controller;
        ASSERT_TRUE(waitUntil([&] { return updates.phase().kind == Kind::failed; }, 3000)) << c.what;
        EXPECT_EQ(updates.phase().message, UpdateFailure{UpdateFailure::Kind::badDownload}.message()) << c.what;
        EXPECT_TRUE(u.server.asked.isEmpty()) << c.what;
    }
    for (const auto& [base, acceptable] : QList<std::pair<const char*, bool>>{
             {"http://talvorn.app/releases", false},
             {"http://127.0.0.1:8080/releases", true},
             {"http://127.9.8.7/releases", true},
             {"http://LocalHost:8080/releases", true},
             {"http://[::1]:8080/releases", true},
             {"http://[::ffff:127.0.0.1]/releases", true},
             {"http://128.0.0.1/releases", false},
             {"http://[::2]/releases", false},
             {"http://localhost.talvorn.app/releases", false},
             {"https://talvorn.app/releases", true},
             {"ftp://127.0.0.1/releases", false},
         })
        EXPECT_EQ(UpdateController::isAcceptableBase(QUrl(base)), acceptable) << base << ": plain http only on this computer";
    // The host is compared as written. Host names ignore case, yet a download that spells the host
    // differently from the base is refused.
    EXPECT_FALSE(UpdateController::isAcceptableDownload(QUrl("https://talvorn.app"), "https://TALVORN.app/a.zip"));
    EXPECT_TRUE(UpdateController::isAcceptableDownload(QUrl("https://talvorn.app"), "https://talvorn.app/a.zip"));
    // A host that merely begins with the service's name is a different one, so comparing prefixes
    // would not be enough.
    EXPECT_FALSE(UpdateController::isAcceptableDownload(QUrl("https://talvorn.app"), "https://talvorn.app.evil.example/a.zip"));
}

TEST(UpdateController, ADownloadThatIsNotTheOfferedArchiveFailsAndLeavesNoPartialFile) {
    Updates u;
    UpdateInstaller installer = UpdateInstaller::withKeysForTesting({{"test-key", QByteArray(32, '\x11')}});
    struct Case {
        const char* what;
        QString path;
        int status;
        QByteArray body;
        UpdateFailure::Kind kind;
    };
    // The offer states 100 bytes. A body of 101 already fails, and the one of 4 MiB fails the same
    // way. Status 0 marks the row without a scripted answer: its path begins with drop, so the
    // server cuts the connection, which is reported as another kind of failure than a wrong
    // download.
    const QList<Case> cases{
        {"not found", "/TALVORN-121.zip", 404, {}, UpdateFailure::Kind::badDownload},
        {"one byte over the offered size", "/TALVORN-121.zip", 200, QByteArray(101, 'z'), UpdateFailure::Kind::badDownload},
        {"far over the offered size", "/TALVORN-121.zip", 200, QByteArray(4 * 1024 * 1024, 'z'), UpdateFailure::Kind::badDownload},
        {"no answer at all", "/drop-121.zip", 0, {}, UpdateFailure::Kind::other},
    };
    QDir().mkpath(u.folder + "/Applications/TALVORN");
    const QString cache = u.folder + "/cache/Update";
    for (const Case& c : cases) {
        if (c.status)
            u.server.answer(c.path, c.status, c.body);
        ASSERT_TRUE(u.install(installer, releaseJson("121", 100, u.server.url(c.path)))) << c.what;
        UpdateController& updates = *u.controller;
        ASSERT_TRUE(waitUntil([&] { return updates.phase().kind == Kind::failed; }, 10000)) << c.what;
        EXPECT_EQ(updates.phase().message, UpdateFailure{c.kind}.message()) << c.what;
        // A connection lost before any answer is tried once more by the network layer: the same request.
        QStringList asked = u.server.asked;
        // Only repeats of the same path are forgiven; a request for a different path would still
        // show up in the joined text.
        asked.removeDuplicates();
        EXPECT_EQ(asked.join(", "), "/releases" + c.path) << c.what;
        // Looks at files of whatever name, so a leftover .part file would be found as well as a
        // finished archive.
        EXPECT_TRUE(QDir(cache).entryList(QDir::Files).isEmpty())
            << c.what << ": " << QDir(cache).entryList(QDir::Files).join(", ").toStdString();
    }
}

// Follows one update the whole way: offer over TLS, download, verification, the request to quit
// and the real swap script. The controller stops at ready with the staged copy pending, as
// terminate only counts, and the test then plays the part of the process that quits.
TEST(UpdateController, InstallsOverTlsThenQuitsOnceAndSwapsTheStagedCopyIn) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    Updates u(true);
    TestSigningKey key;
    makeApp(u.folder + "/source/TALVORN", key);
    const QString archive = u.folder + "/TALVORN.zip";
    {
        // The inner block ends the ZipBuilder before the archive is described and read below.
        ZipBuilder zip(archive);
        zip.tree(u.folder + "/source/TALVORN", "TALVORN");
    }
    Release release = releaseFor(archive, key);
    // Set here because the address holds the server's port, which is chosen only when the server
    // starts to listen.
    release.url = u.server.url("/TALVORN-121.zip");
    u.server.answer("/latest.json", 200, QJsonDocument(release.toJson()).toJson());
    u.server.answer("/TALVORN-121.zip", 200, readBytes(archive));
    const QString current = u.folder + "/Applications/TALVORN";
    // The installed copy is build 120 and the one in the archive build 121, which is how the two
    // are told apart after the swap.
    makeApp(current, key, "120");

    UpdateController::Dependencies d;
    d.installer = UpdateInstaller::withKeysForTesting({key.trusted()});
    d.application = current;
    // The system does not know the test authority, so the controller needs it as an extra one or
    // the check itself would fail.
    for (const QSslCertificate& authority : QSslCertificate::fromPath(TALVORN_MAINTENANCE_TLS "/ca.pem"))
        d.extraAuthorities << authority.toPem();
    // fromPath returns an empty list when it finds nothing, so the loop above would pass over a
    // missing file without a word.
    ASSERT_FALSE(d.extraAuthorities.isEmpty());
    UpdateController& updates = u.make(std::move(d));
    QList<Kind> seen;
    // Downloading and verifying can be over between two looks at the phase, so they are collected
    // from the signal and checked afterwards.
    QObject::connect(&updates, &UpdateController::phaseChanged, &updates, [&] { seen.append(updates.phase().kind); });
    updates.check(true);
    ASSERT_TRUE(u.settled());
    ASSERT_EQ(updates.phase().kind, Kind::available) << updates.phase().message.toStdString();
    updates.install();
    // Waiting for failed as well ends the wait at once when something goes wrong, and the next
    // assertion then prints the reason.
    ASSERT_TRUE(waitUntil([&] { return updates.phase().kind == Kind::ready || updates.phase().kind == Kind::failed; }, 10000));
    ASSERT_EQ(updates.phase().kind, Kind::ready) << updates.phase().message.toStdString();
    EXPECT_TRUE(seen.contains(Kind::downloading));
    EXPECT_TRUE(seen.contains(Kind::verifying));
    EXPECT_EQ(u.terminations, 1);
    ASSERT_TRUE(updates.pending());
    // Only the finished archive is left as a file, with no .part beside it. The staged copy is a
    // folder and is not listed by QDir::Files.
    EXPECT_EQ(QDir(u.folder + "/cache/Update").entryList(QDir::Files),
              QStringList{UpdateDownload::archiveName(121)});

    // The process that quits: a child that ends at once; then the script swaps.
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the buffers that it
    // shares by copy with the test process.
    if (child == 0)
        ::_exit(0);
    // Collects the child, so that its id no longer names a process when the script is given it.
    int status = 0;
    ::waitpid(child, &status, 0);
    const QString trash = u.folder + "/Trash";
    const auto command = UpdateInstaller::swapCommand(*updates.pending(), child, current,
                                                      UpdateInstaller::backupLocation(trash, "2.1", u.clock.wallNow()),
                                                      trash, u.clock.wallNow());
    QProcess script;
    script.start(command.program, command.arguments);
    ASSERT_TRUE(script.waitForFinished(20000));
    // The installed path now holds build 121. The old build 120 was not deleted but moved to the
    // trash under its name and version, 2.1 from the controller's settings.
    EXPECT_EQ(AppInfo::read(current)->build, QStringLiteral("121"));
    EXPECT_EQ(AppInfo::read(trash + "/files/TALVORN 2.1")->build, QStringLiteral("120"));

    updates.quitCalledOff();
    EXPECT_FALSE(updates.pending()) << "a quit called off swaps nothing in later";
    EXPECT_EQ(updates.phase().kind, Kind::available) << "and offers the release again";
}

TEST(UpdateController, ARefusedArchiveGoesAtOnceAndAnotherBuildsArchiveIsSuperseded) {
    Updates u;
    // Only the first key is given to the installer. The release is signed with the second one but
    // names the id of the first, so it passes the check for a known key and is refused only when
    // the signature is verified.
    TestSigningKey key, stranger;
    makeApp(u.folder + "/source/TALVORN", key);
    const QString archive = u.folder + "/TALVORN.zip";
    {
        ZipBuilder zip(archive);
        zip.tree(u.folder + "/source/TALVORN", "TALVORN");
    }
    // Signed with a key this build does not hold, under the id of one it does.
    Release release = releaseFor(archive, stranger);
    release.url = u.server.url("/TALVORN-121.zip");
    u.server.answer("/latest.json", 200, QJsonDocument(release.toJson()).toJson());
    u.server.answer("/TALVORN-121.zip", 200, readBytes(archive));
    const QString cache = u.folder + "/cache/Update";
    // Leftovers of earlier builds: a staging folder with content, a finished archive and a partial
    // one. The text file follows none of these names and must survive.
    QDir().mkpath(cache + "/" + UpdateDownload::stagingName(119) + "/TALVORN/bin");
    writeBytes(cache + "/" + UpdateDownload::archiveName(119), QByteArray(4096, 'a'));
    writeBytes(cache + "/" + UpdateDownload::archiveName(118) + ".part", QByteArray(64, 'b'));
    writeBytes(cache + "/notes.txt", "not ours");
    // An empty folder is enough as the installed copy, since the refusal comes before anything is
    // swapped.
    QDir().mkpath(u.folder + "/Applications/TALVORN");

    UpdateController::Dependencies d;
    d.installer = UpdateInstaller::withKeysForTesting({key.trusted()});
    d.application = u.folder + "/Applications/TALVORN";
    UpdateController& updates = u.make(std::move(d));
    updates.check(true);
    ASSERT_TRUE(u.settled());
    ASSERT_EQ(updates.phase().kind, Kind::available) << updates.phase().message.toStdString();
    updates.install();
    ASSERT_TRUE(waitUntil([&] { return updates.phase().kind == Kind::failed; }, 10000))
        << "waited for the wrongly signed download to be refused";
    EXPECT_EQ(updates.phase().message, UpdateFailure{UpdateFailure::Kind::badSignature}.message());
    // Includes folders and hidden entries, so a forgotten staging folder would be seen too.
    const auto left = [&] { return QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    // The cache is waited for instead of read once, because the phase may already be failed while
    // files are still being removed.
    EXPECT_TRUE(waitUntil([&] { return left() == QStringList{"notes.txt"}; }, 5000))
        << "waited for the cache to hold only a file that is not ours; it holds " << left().join(", ").toStdString();
}

TEST(UpdateController, RefusesAnUntrustedKeyOrAnUnreplaceableCopyBeforeDownloading) {
    Updates u;
    UpdateController& updates = u.make();
    updates.check(true);
    ASSERT_TRUE(u.settled());
    u.server.asked.clear();
    // No application path and no known key: the missing copy is reported, so it is looked at
    // before the key. The failure is there when install returns, hence no waiting.
    updates.install();
    EXPECT_EQ(updates.phase().kind, Kind::failed);
    EXPECT_EQ(updates.phase().message, UpdateFailure{UpdateFailure::Kind::cannotReplace}.message())
        << "no portable copy to replace";
    updates.dismiss();
    EXPECT_EQ(updates.phase().kind, Kind::idle);

    // Now there is a copy to replace but still no installer with the test key, so the same release
    // gets as far as the key and fails there.
    QDir().mkpath(u.folder + "/Applications/TALVORN");
    UpdateController::Dependencies d;
    d.application = u.folder + "/Applications/TALVORN";
    // This replaces the first controller; updates must not be used from here on.
    UpdateController& other = u.make(std::move(d));
    other.check(true);
    ASSERT_TRUE(u.settled());
    u.server.asked.clear();
    other.install();
    EXPECT_EQ(other.phase().message, UpdateFailure{UpdateFailure::Kind::untrustedKey}.message());
    EXPECT_TRUE(u.server.asked.isEmpty());
}

// The window and the settings group as the phases pass, each drawn into build/shots/.
TEST(UpdateViews, ShowOneLayoutPerPhaseWithItsButtonsAndKeys) {
    Updates u;
    TestSigningKey key;
    // The download path begins with stall, so the server never answers it. That holds the
    // downloading phase still for as long as the test looks at it.
    Release release = Release::fromJson(QJsonDocument::fromJson(releaseJson("121", 100, u.server.url("/stall.zip"))).object()).value();
    release.notesUrl = QStringLiteral("https://talvorn.app/notes/2.2");
    u.server.answer("/latest.json", 200, QJsonDocument(release.toJson()).toJson());
    QDir().mkpath(u.folder + "/Applications/TALVORN");
    UpdateController::Dependencies d;
    d.installer = UpdateInstaller::withKeysForTesting({key.trusted()});
    d.application = u.folder + "/Applications/TALVORN";
    UpdateController& updates = u.make(std::move(d));
    QList<QUrl> opened;
    UpdateWindowView window(updates, {.openUrl = [&](const QUrl& url) { opened << url; }, .offerMove = {}});
    UpdateSettingsGroup settings(updates);
    KitEnvironment::setAppearance(&window, platform::AppearanceState{});
    KitEnvironment::setAppearance(&settings, platform::AppearanceState{});
    settings.resize(560, 260);

    // The phase changes to checking before check returns, and the window and the settings group
    // follow at once; no events have to run for the next lines to hold.
    updates.check(true);
    EXPECT_EQ(window.heading(), QStringLiteral("Checking for updates…"));
    EXPECT_FALSE(settings.actionButton()->isEnabled()) << "Check Now waits while checking";
    writeShot(window, QStringLiteral("update-checking"));
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(window.heading(), QStringLiteral("A new version of TALVORN is available!"));
    EXPECT_EQ(window.buttonTitles(), (QStringList{"Skip This Version", "Remind Me Later", "Install Update"}));
    ASSERT_NE(window.notesLink(), nullptr);
    window.notesLink()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://talvorn.app/notes/2.2")});
    EXPECT_EQ(settings.statusLine(), QStringLiteral("Version 2.2 is available"));
    EXPECT_EQ(settings.actionButton()->text(), QStringLiteral("Install Update…"));
    writeShot(window, QStringLiteral("update-available"));

    // Return goes to the window's default button, here the last of the three titles.
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(updates.phase().kind, Kind::downloading) << "Return installs";
    EXPECT_EQ(window.buttonTitles(), QStringList{"Cancel"});
    EXPECT_EQ(settings.statusLine(), QStringLiteral("Downloading an update…"));
    writeShot(window, QStringLiteral("update-downloading"));
    // Escape presses Cancel. The release found earlier is kept, so the controller goes back to the
    // offer without a new check.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(updates.phase().kind, Kind::available) << "Escape cancels the download and the offer stands";

    // Differs from the first release only in the scheme of its notes, so the missing link must
    // come from that.
    Release http = release;
    http.notesUrl = QStringLiteral("http://talvorn.app/notes");
    u.server.answer("/latest.json", 200, QJsonDocument(http.toJson()).toJson());
    updates.check(true);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(window.notesLink(), nullptr) << "release notes only over https";

    // A user's check on top of an offer: the failure takes its place in the window and in the
    // settings line.
    u.server.answer("/latest.json", 500, {});
    updates.check(true);
    ASSERT_TRUE(u.settled());
    EXPECT_EQ(window.heading(), QStringLiteral("TALVORN couldn't check for updates")) << "a check is no installation";
    EXPECT_EQ(window.buttonTitles(), (QStringList{"Download from talvorn.app", "Close"}));
    // Close is the default, so a quick Return does not open the download page.
    EXPECT_EQ(window.defaultButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(settings.statusLine(), updates.phase().message);
    EXPECT_TRUE(settings.statusLine().endsWith(QStringLiteral("status 500 instead of a release.")));
    writeShot(window, QStringLiteral("update-failed"));
    writeShot(settings, QStringLiteral("update-settings"));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(updates.phase().kind, Kind::idle) << "closing a failure clears it";
    // Idle shares its heading with up to date, which is why a failure must not turn into idle
    // while the window is open.
    EXPECT_EQ(window.heading(), QStringLiteral("You're up to date!"));

    // The row hands out its control as a general widget, so the cast also proves that it is a
    // button that can be clicked.
    auto* automatic = qobject_cast<QAbstractButton*>(settings.automaticRow()->control());
    ASSERT_NE(automatic, nullptr);
    automatic->click();
    // Nothing was stored for this setting before, so the first click turning it off shows that it
    // counts as on when absent.
    EXPECT_EQ(u.defaults->boolean(UpdateController::automaticKey), false);
}

TEST(UpdateViews, AReadyUpdateShowsInstallingWithNoWayOut) {
    Updates u;
    TestSigningKey key;
    makeApp(u.folder + "/source/TALVORN", key);
    const QString archive = u.folder + "/TALVORN.zip";
    {
        ZipBuilder zip(archive);
        zip.tree(u.folder + "/source/TALVORN", "TALVORN");
    }
    Release release = releaseFor(archive, key);
    release.url = u.server.url("/TALVORN-121.zip");
    u.server.answer("/latest.json", 200, QJsonDocument(release.toJson()).toJson());
    u.server.answer("/TALVORN-121.zip", 200, readBytes(archive));
    // An empty folder serves as the installed copy: the test ends at ready and never runs the
    // swap.
    QDir().mkpath(u.folder + "/Applications/TALVORN");
    UpdateController::Dependencies d;
    d.installer = UpdateInstaller::withKeysForTesting({key.trusted()});
    d.application = u.folder + "/Applications/TALVORN";
    UpdateController& updates = u.make(std::move(d));
    UpdateWindowView window(updates, {});
    UpdateSettingsGroup settings(updates);
    KitEnvironment::setAppearance(&window, platform::AppearanceState{});
    updates.check(true);
    ASSERT_TRUE(u.settled());
    // terminate only counts here, so the process that would quit stays alive and the ready phase
    // can be looked at.
    updates.install();
    ASSERT_TRUE(waitUntil([&] { return updates.phase().kind == Kind::ready || updates.phase().kind == Kind::failed; }, 10000));
    ASSERT_EQ(updates.phase().kind, Kind::ready) << updates.phase().message.toStdString();
    EXPECT_EQ(window.heading(), QStringLiteral("Installing…"));
    // From here the application is about to quit, so there is nothing left to cancel or close.
    EXPECT_TRUE(window.buttonTitles().isEmpty());
    EXPECT_EQ(settings.statusLine(), QStringLiteral("Installing an update…"));
    writeShot(window, QStringLiteral("update-ready"));
}

TEST(UpdateViews, AFailureOfACopyOutOfPlaceOffersTheMoveAsItsDefault) {
    Updates u;
    // Made without an application path, so the installation fails with cannotReplace.
    UpdateController& updates = u.make();
    int moves = 0;
    // Because a move can be offered, the failure gets a third button, and that one takes over as
    // default from Close.
    UpdateWindowView window(updates, {.openUrl = {}, .offerMove = [&] { ++moves; }});
    updates.check(true);
    ASSERT_TRUE(u.settled());
    updates.install();
    ASSERT_EQ(updates.phase().message, UpdateFailure{UpdateFailure::Kind::cannotReplace}.message());
    EXPECT_EQ(window.buttonTitles(), (QStringList{"Download from talvorn.app", "Close", "Move to ~/Applications…"}));
    // Widths are settled only once the window is shown and its events have run; before that the
    // comparison below would say nothing about cut titles.
    window.show();
    QCoreApplication::processEvents();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut short";
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("Close"));
    // Return now starts the move, while Close stays on the cancel key.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(updates.phase().kind, Kind::idle) << "the failure was dismissed first";
}

} // namespace
} // namespace talvorn
