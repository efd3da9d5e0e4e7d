/*
 * Tests the update check layer by layer: which apps are asked and where, the HTTPS download, the
 * checker that runs the sources together, and the Flatpak and PackageKit sources. Nothing real is
 * contacted: a loopback server, a gated fetcher, shell scripts and a fake daemon on a private bus
 * give the answers. The servers and the daemon live on the test's own thread, so the blocking
 * calls run on the thread pool while the test waits in waitUntil. Those calls use locals by
 * reference, so the work has to end before the locals go. The moc include at the end is needed
 * because two QObject classes with Q_OBJECT are defined in this source.
 */
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/inventory/FlatpakUpdateSource.h"
#include "TALVORN/apps/inventory/PackageKitUpdateSource.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace talvorn {
namespace {
using namespace talvorn::testing;

// The file URL and the bundle identifier both come from the name, so apps in one test need
// different names for their results to be told apart.
InstalledApplication app(const QString& name, const QString& source, const QString& package = {},
                         const std::optional<QUrl>& feed = std::nullopt) {
    InstalledApplication made;
    made.url = QUrl::fromLocalFile("/usr/share/applications/" + name + ".desktop");
    made.name = name;
    made.version = made.build = "1.0";
    made.bundleID = "org.example." + name;
    made.sourceHint = source;
    made.package = package;
    // The order matters: the feed is looked at only when the source is neither dpkg nor Flatpak,
    // so an AppImage with a feed becomes sparkle and one without becomes unknown.
    made.updater = source == "System package (dpkg)" ? AppUpdater::system
                   : source == "Flatpak"             ? AppUpdater::appStore
                   : feed                            ? AppUpdater::sparkle
                                                     : AppUpdater::unknown;
    made.updateFeed = feed;
    made.hasUpdateFeed = feed.has_value();
    return made;
}

TEST(AppUpdatePlanTest, RoutesHostsAndTheNoticeNameExactlyWhatIsAsked) {
    const QList<InstalledApplication> apps = {
        app("Editor", "System package (dpkg)", "editor"),
        app("Paint", "Flatpak", "org.example.Paint"),
        app("Viewer", "AppImage", {}, QUrl("https://Downloads.Example.org/Viewer.zsync")),
        app("Old", "AppImage", {}, QUrl("http://example.net/Old.zsync")),
        app("Tool", "Unknown"),
        app("Trick", "System package (dpkg)", "-oDir::Etc=/tmp"),
    };
    struct Case {
        int index;
        AppUpdatePlan::Route route;
    };
    // Old has a feed but over plain HTTP, Tool has no source at all, and Trick's package name
    // starts with a dash, which a command would read as an option. None of the three gets a route.
    for (const Case& c : {Case{0, AppUpdatePlan::Route::packageCache}, Case{1, AppUpdatePlan::Route::flatpak},
                          Case{2, AppUpdatePlan::Route::updateFeed}, Case{3, AppUpdatePlan::Route::none},
                          Case{4, AppUpdatePlan::Route::none}, Case{5, AppUpdatePlan::Route::none}})
        EXPECT_EQ(AppUpdatePlan::route(apps[c.index]), c.route) << apps[c.index].name.toStdString();
    EXPECT_EQ(AppUpdatePlan::checkableApplications(apps).size(), 3);
    // The feed's host and the remotes are put in lower case and sorted together. example.net is
    // absent because the app that names it has no route.
    EXPECT_EQ(AppUpdatePlan::contactedHosts(apps, {"dl.flathub.org", "Mirror.example"}),
              (QStringList{"dl.flathub.org", "downloads.example.org", "mirror.example"}));
    // Without a Flatpak among them, the remotes are not contacted.
    EXPECT_EQ(AppUpdatePlan::contactedHosts({apps[0], apps[2]}, {"dl.flathub.org"}), QStringList{"downloads.example.org"});
    EXPECT_TRUE(AppUpdatePlan::contactedHosts({}, {"dl.flathub.org"}).isEmpty());

    QList<InstalledApplication> many;
    for (int i = 0; i < 450; ++i)
        many << app(QString::number(i), "AppImage", {}, QUrl(QStringLiteral("https://h%1.example/a.zsync").arg(i)));
    // 450 apps are cut to the first 400, h0 to h399, so h400 is the first one left out. The hosts
    // shown follow the same cut, or the notice would name servers that are not asked.
    EXPECT_EQ(AppUpdatePlan::checkableApplications(many).size(), 400);
    EXPECT_EQ(AppUpdatePlan::contactedHosts(many, {}).size(), 400);
    EXPECT_FALSE(AppUpdatePlan::contactedHosts(many, {}).contains("h400.example"));

    QStringList thirteen;
    // The two-digit padding gives h00 to h12, so the order of the texts is also the order of the
    // numbers.
    for (int i = 0; i < 13; ++i)
        thirteen << QStringLiteral("h%1.example").arg(i, 2, 10, QLatin1Char('0'));
    const QString notice = AppUpdatePlan::notice(thirteen, false);
    // Twelve hosts are named and the thirteenth becomes "and 1 more".
    EXPECT_TRUE(notice.endsWith("Servers: " + thirteen.mid(0, 12).join(", ") + ", and 1 more.")) << notice.toStdString();
    EXPECT_FALSE(notice.contains("package cache"));
    EXPECT_TRUE(AppUpdatePlan::notice({}, true).contains("reads the system's updater's package cache on this computer"));
    EXPECT_TRUE(AppUpdatePlan::notice({}, true).endsWith("Servers: none."));

    // A leading dash could be taken for an option; spaces and semicolons are refused as well.
    // Dashes further in and plus signs are accepted below, since real package names have them.
    for (const QString& bad : {QStringLiteral("-rf"), QStringLiteral("a b"), QStringLiteral(""), QStringLiteral("x;y")})
        EXPECT_FALSE(AppUpdatePlan::isSafeArgument(bad)) << bad.toStdString();
    EXPECT_TRUE(AppUpdatePlan::isSafeArgument("libreoffice-writer"));
    EXPECT_TRUE(AppUpdatePlan::isSafeArgument("g++-12"));
    // A dot is required, so "ab" and "vim" fail; underscores, accented letters and a leading dash
    // fail too. The limit is 255 characters: 254 letters and a dot pass, 255 letters and a dot do
    // not.
    for (const auto& [id, plausible] : QList<std::pair<QString, bool>>{
             {"ab", false}, {"a.B", true}, {"vim", false}, {"org.x_y", false}, {QString(254, 'a') + ".", true},
             {QString(255, 'a') + ".", false}, {"org.café", false}, {"-org.example.Paint", false}, {"org.a-b", true}})
        EXPECT_EQ(AppUpdatePlan::isPlausibleBundleIdentifier(id), plausible) << id.toStdString();
}

// A loopback HTTPS server with the test authority's certificate, answering each path from a table;
// and a plain HTTP server for the hop that leaves HTTPS.
class LoopbackServer : public QObject {
public:
    LoopbackServer() {
        QFile cert(TALVORN_APPS_TLS "/server.pem"), key(TALVORN_APPS_TLS "/server.key");
        EXPECT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(cert.readAll()));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        m_tls.setSslConfiguration(tls);
        // No port is given, so the system picks a free one and tests can run side by side; https()
        // and http() read it back.
        EXPECT_TRUE(m_tls.listen(QHostAddress::LocalHost));
        EXPECT_TRUE(m_plain.listen(QHostAddress::LocalHost));
        // QSslServer queues a socket once its handshake is done and then sends this signal;
        // newConnection could come while there is nothing to take yet. The loop empties the queue
        // in case several are waiting.
        connect(&m_tls, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_tls.nextPendingConnection())
                serve(socket);
        });
        connect(&m_plain, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_plain.nextPendingConnection())
                serve(socket);
        });
    }
    QUrl https(const QString& path) const { return QUrl(QStringLiteral("https://localhost:%1%2").arg(m_tls.serverPort()).arg(path)); }
    QUrl http(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_plain.serverPort()).arg(path)); }

    // The whole answer to a path; "stall" answers its head and one byte, then nothing.
    QHash<QString, QByteArray> answers;
    // The paths in the order they were requested. It is written and read on the test's thread, and
    // shows both that a request arrived and that one was never made.
    QStringList asked;

private:
    void serve(QTcpSocket* socket) {
        connect(socket, &QIODevice::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            // "GET /ok HTTP/1.1" split at spaces has "/ok" as item 1. The first piece that arrives
            // is taken as the request, which suits these short ones.
            const QString path = QString::fromLatin1(request.split(' ').value(1));
            asked << path;
            socket->write(answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
            // Closing after the answer marks the end of a body that has no Content-Length; what
            // was written is still sent first. A path starting with "/stall" stays open, so its
            // client keeps waiting for the missing bytes.
            if (!path.startsWith("/stall"))
                socket->disconnectFromHost();
        });
    }

    QSslServer m_tls;
    QTcpServer m_plain;
};

// With `length` false the size is not announced, so the fetcher can find out that a body is too
// large only by counting what arrives.
QByteArray ok(const QByteArray& body, bool length = true) {
    return "HTTP/1.1 200 OK\r\n" + (length ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray()) +
           "Connection: close\r\n\r\n" + body;
}

// The test authority's certificate, as the fetcher takes it.
QList<QByteArray> testAuthorities() {
    QList<QByteArray> pem;
    for (const QSslCertificate& authority : QSslCertificate::fromPath(TALVORN_APPS_TLS "/ca.pem"))
        pem << authority.toPem();
    // Without an authority the HTTPS fetches would fail as network errors, so a missing file is
    // reported here, at its cause.
    EXPECT_FALSE(pem.isEmpty());
    return pem;
}

// The fetch blocks its thread, and the server needs this one to answer, so a direct call would
// wait for a reply that can't be sent. result() also waits for the worker, so `cancelled` and the
// captured references stay alive as long as it uses them.
std::expected<QByteArray, AppUpdateFetchError> fetchOffThread(AppUpdateFetcher& fetcher, const QUrl& url, qint64 limit) {
    std::atomic<bool> cancelled{false};
    QFuture<std::expected<QByteArray, AppUpdateFetchError>> future =
        QtConcurrent::run([&] { return fetcher.fetch(url, limit, cancelled); });
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000)) << url.toString().toStdString();
    return future.result();
}

TEST(AppUpdateFetcherTest, OnlyHttpsAllTheWayAndNeverPastTheLimit) {
    LoopbackServer server;
    AppUpdateFetcher::Settings settings;
    settings.extraAuthorities = testAuthorities();
    // Short, because the "/stall" case waits for this limit to run out.
    settings.idleLimit = std::chrono::milliseconds(1500);
    AppUpdateFetcher fetcher(settings);
    server.answers["/ok"] = ok("hello");
    server.answers["/empty"] = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    // Announces 5000000 bytes and sends none: against the limit of 1000 it has to be refused from
    // the head alone.
    server.answers["/announced"] = "HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\n";
    // The two sides of the limit, both without an announced length: 1000 bytes are accepted and
    // 1001 are refused.
    server.answers["/exact"] = ok(QByteArray(1000, 'x'), false);
    server.answers["/over"] = ok(QByteArray(1001, 'x'), false);
    server.answers["/500"] = "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    server.answers["/stall"] = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nx";
    // https → http → https: the plain hop is refused before it is followed.
    server.answers["/down"] = "HTTP/1.1 302 Found\r\nLocation: " + server.http("/hop").toEncoded() +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    server.answers["/hop"] = "HTTP/1.1 302 Found\r\nLocation: " + server.https("/ok").toEncoded() +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

    using Kind = AppUpdateFetchError::Kind;
    EXPECT_EQ(fetchOffThread(fetcher, server.https("/ok"), 1000), QByteArray("hello"));
    EXPECT_EQ(fetchOffThread(fetcher, server.https("/empty"), 1000), QByteArray());
    EXPECT_EQ(fetchOffThread(fetcher, server.https("/exact"), 1000), QByteArray(1000, 'x'));
    struct Failing {
        QUrl url;
        Kind kind;
    };
    // The kinds separate the causes: a scheme or redirect that isn't HTTPS is insecure, an HTTP
    // error status is unavailable, and a connection that stops answering is network.
    for (const Failing& f : {Failing{server.http("/ok"), Kind::insecure}, Failing{QUrl("ftp://localhost/ok"), Kind::insecure},
                             Failing{server.https("/announced"), Kind::tooLarge}, Failing{server.https("/over"), Kind::tooLarge},
                             Failing{server.https("/500"), Kind::unavailable}, Failing{server.https("/missing"), Kind::unavailable},
                             Failing{server.https("/down"), Kind::insecure}, Failing{server.https("/stall"), Kind::network}}) {
        const auto result = fetchOffThread(fetcher, f.url, 1000);
        ASSERT_FALSE(result) << f.url.toString().toStdString();
        EXPECT_EQ(result.error().kind, f.kind) << f.url.toString().toStdString();
    }
    // The error alone would not show when the redirect was refused; the server's record shows that
    // the plain address was never requested.
    EXPECT_FALSE(server.asked.contains("/hop"));
    // The system's authorities alone do not know the test's: a TLS failure is the network's.
    AppUpdateFetcher untrusting;
    const auto refused = fetchOffThread(untrusting, server.https("/ok"), 1000);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::network);
}

TEST(AppUpdateFetcherTest, ACancelOrTheTotalLimitEndsADownloadWellWithinItsIdleLimit) {
    LoopbackServer server;
    server.answers["/stall"] = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nx";
    AppUpdateFetcher::Settings settings;
    settings.extraAuthorities = testAuthorities();
    // Both limits are 20 seconds, so an end within 10 can't come from either of them and has to
    // come from the cancel.
    settings.idleLimit = std::chrono::milliseconds(20000);
    settings.totalLimit = std::chrono::milliseconds(20000);
    using Kind = AppUpdateFetchError::Kind;

    // Cancelled while under way: it ends within the watch's tick, long before either limit.
    AppUpdateFetcher patient(settings);
    std::atomic<bool> cancelled{false};
    QElapsedTimer clock;
    clock.start();
    QFuture<std::expected<QByteArray, AppUpdateFetchError>> future =
        QtConcurrent::run([&] { return patient.fetch(server.https("/stall"), 1000, cancelled); });
    // A failed wait below must not leave the download reading `patient` and `cancelled` after they went.
    const auto ended = qScopeGuard([&] {
        cancelled = true;
        future.waitForFinished();
    });
    // Waits for the request to arrive, so the cancel meets a download under way and not one that
    // has yet to start.
    ASSERT_TRUE(waitUntil([&] { return server.asked.contains("/stall"); }, 10000));
    cancelled = true;
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 10000));
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_FALSE(future.result());
    EXPECT_EQ(future.result().error(), (AppUpdateFetchError{Kind::network, "Operation canceled"}));

    // Nowhere near its idle limit, the download is ended by the total one.
    settings.totalLimit = std::chrono::milliseconds(800);
    AppUpdateFetcher hurried(settings);
    clock.restart();
    const auto late = fetchOffThread(hurried, server.https("/stall"), 1000);
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), (AppUpdateFetchError{Kind::network, "The request timed out."}));
}

// Answers every download from a table after a gate, counting how many run at once.
class CountingFetcher final : public AppUpdateFetching {
public:
    std::expected<QByteArray, AppUpdateFetchError> fetch(const QUrl& url, qint64, const std::atomic<bool>&) override {
        // Raises the peak without a lock. If another thread changes it in between, the exchange
        // fails and reloads `seen`: with now at 5 and seen at 3, a stored 4 makes it try again,
        // while a stored 5 ends the loop.
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Waits while still counted as running, so the test can see how many downloads are open at
        // the same moment.
        gate.acquire();
        --running;
        return body.value(url.path(), "");
    }
    // Several downloads read it at once without a lock, so it has to be complete before the check
    // starts.
    QHash<QString, QByteArray> body;
    std::atomic<int> running{0}, most{0};
    QSemaphore gate;
};

TEST(AppUpdateCheckerTest, FeedsRunFiveAtATimeListsAnswerForAllAndCancelStopsTheRest) {
    auto fetcher = std::make_shared<CountingFetcher>();
    // Forty times 'a' is also what the digest function below returns for any file, so Viewer0
    // matches its feed. The other six feeds say 'b' and differ.
    const QByteArray sameDigest = "SHA-1: " + QByteArray(40, 'a') + "\nFilename: Viewer-2.AppImage\n\nbinary";
    QList<InstalledApplication> apps;
    for (int i = 0; i < 7; ++i) {
        apps << app(QStringLiteral("Viewer%1").arg(i), "AppImage", {}, QUrl(QStringLiteral("https://feeds.example/v%1.zsync").arg(i)));
        fetcher->body[QStringLiteral("/v%1.zsync").arg(i)] = i == 0 ? sameDigest : "SHA-1: " + QByteArray(40, 'b') + "\n\n";
    }
    apps << app("Editor", "System package (dpkg)", "editor") << app("Mail", "System package (dpkg)", "mail")
         << app("Paint", "Flatpak", "org.example.Paint") << app("Tool", "Unknown");
    QStringList askedPackages;
    AppUpdateChecker checker({fetcher,
                              [&](const QStringList& names, const std::atomic<bool>&) -> std::expected<QHash<QString, QString>, QString> {
                                  askedPackages = names;
                                  return QHash<QString, QString>{{"editor", "2.0-1"}};
                              },
                              [](const QStringList&, const std::atomic<bool>&) -> std::expected<QHash<QString, QString>, QString> {
                                  return std::unexpected(QStringLiteral("Flatpak couldn't list its updates (it ended with status 1)."));
                              },
                              [](const QString&) { return QString(40, 'a'); }});
    std::atomic<bool> cancelled{false};
    // Reported from pool threads, so it is guarded by the mutex, also when it is read at the end.
    QList<int> progress;
    QMutex mutex;
    const QList<InstalledApplication> feeds = apps.mid(0, 7);
    // The checks below run on the global pool over these locals: a failed wait must neither leave one
    // held in `gate` nor let it read them after they went.
    const auto ended = qScopeGuard([&] {
        cancelled = true;
        // More permits than there are feeds, so no download stays blocked when an assertion ends
        // the test early.
        fetcher->gate.release(16);
        waitForPooledWork();
    });
    QFuture<QList<AppUpdateResult>> future = QtConcurrent::run([&] {
        return checker.checkAll(apps, [&](int done) { QMutexLocker lock(&mutex); progress << done; }, cancelled);
    });
    ASSERT_TRUE(waitUntil([&] { return fetcher->running.load() == 5; }, 30000)) << "five feeds to start";
    // A sixth download would start without any signal to wait for, so it gets a moment to show
    // itself before the count is taken again.
    QTest::qWait(100);
    EXPECT_EQ(fetcher->running.load(), 5);
    // One permit for each of the seven feeds: five are waiting and two follow. None is left over,
    // so the gate is closed again for the second part.
    fetcher->gate.release(7);
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000)) << "the check to end";
    EXPECT_EQ(fetcher->most.load(), 5);
    const QList<AppUpdateResult> results = future.result();
    // Seven feeds, two packages, one Flatpak and the app without a route: each app gets a result,
    // also where its source failed.
    ASSERT_EQ(results.size(), 11);
    // The one without a route comes first and says why, asking nobody.
    EXPECT_EQ(results[0].status, AppUpdateStatus::noSource("The app declares no update source."));
    // The feeds run side by side and can finish in any order, so apart from the first the results
    // are looked up by app.
    QHash<QString, AppUpdateResult> byApp;
    for (const AppUpdateResult& result : results)
        byApp.insert(result.appID, result);
    EXPECT_EQ(byApp[apps[0].id()].status, AppUpdateStatus::upToDate());
    // The digests differ but the feed gives no file name, so the text is a general one instead of
    // a version.
    EXPECT_EQ(byApp[apps[1].id()].status, AppUpdateStatus::available("A newer build"));
    EXPECT_EQ(byApp[apps[1].id()].source.label(), "Update feed (feeds.example)");
    EXPECT_EQ(byApp[apps[7].id()].status, AppUpdateStatus::available("2.0-1"));
    // Mail was asked about and is not in the package answer, which means it has no update. Paint's
    // source failed, and that must become unknown, not up to date.
    EXPECT_EQ(byApp[apps[8].id()].status, AppUpdateStatus::upToDate());
    EXPECT_EQ(byApp[apps[9].id()].status.kind, AppUpdateStatus::Kind::unknown);
    EXPECT_EQ(askedPackages, (QStringList{"editor", "mail"}));
    QMutexLocker lock(&mutex);
    // Nine reports for ten apps: seven feeds one by one, then one step of two for the packages and
    // one step of one for Flatpak, 7 + 2 + 1 = 10. Tool is not counted, as nobody is asked about
    // it.
    EXPECT_EQ(progress.size(), 9);
    EXPECT_EQ(progress.last(), 10);
    lock.unlock();

    // Cancelled while five run: those finish with their answers, the other two never start.
    fetcher->most = 0;
    future = QtConcurrent::run([&] { return checker.checkAll(feeds, {}, cancelled); });
    ASSERT_TRUE(waitUntil([&] { return fetcher->running.load() == 5; }, 30000)) << "five feeds to start";
    cancelled = true;
    // Exactly five permits: if a sixth feed started after the cancel, it would block at the gate
    // and the wait below would fail.
    fetcher->gate.release(5);
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000)) << "the cancelled check to end";
    EXPECT_EQ(future.result().size(), 5);
}

TEST(AppUpdateCheckerTest, AFeedOverFourMebibytesIsRefused) {
    LoopbackServer server;
    // One byte over the limit and without an announced length, so the refusal has to come while
    // the body is being read.
    server.answers["/big.zsync"] = ok(QByteArray(AppUpdateFetcher::feedLimit + 1, 'x'), false);
    server.answers["/small.zsync"] = ok("SHA-1: " + QByteArray(40, 'c') + "\nFilename: App-3.AppImage\n\n");
    AppUpdateFetcher::Settings settings;
    settings.extraAuthorities = testAuthorities();
    // The package and Flatpak functions are left empty, since the test calls checkFeed directly
    // and needs just the fetcher and the digest.
    AppUpdateChecker checker({std::make_shared<AppUpdateFetcher>(settings), {}, {}, [](const QString&) { return QString(40, 'a'); }});
    std::atomic<bool> cancelled{false};
    auto check = [&](const QString& path) {
        QFuture<AppUpdateResult> future = QtConcurrent::run(
            [&] { return checker.checkFeed(app("App", "AppImage", {}, server.https(path)), cancelled); });
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
        return future.result().status;
    };
    EXPECT_EQ(check("/big.zsync"), AppUpdateStatus::unknown("The update feed's answer was larger than TALVORN accepts."));
    // The feed's digest of 'c' differs from the local 'a', and here its Filename line supplies the
    // text that is shown.
    EXPECT_EQ(check("/small.zsync"), AppUpdateStatus::available("App-3.AppImage"));
}

// Writes a small shell script that takes the place of a program, and returns its path.
QString standIn(const QString& name, const QByteArray& script) {
    const QString path = temporaryFolder() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script);
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(FlatpakUpdateSourceTest, TheStandInsListingIsReadAndAFailureSaysSo) {
    const QString record = temporaryFolder() + "/argv";
    // The script notes its arguments one per line and its LC_ALL, then prints three lines with an
    // identifier, a tab and a version.
    const QString flatpak = standIn("flatpak", "printf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\necho \"LC_ALL=$LC_ALL\" >> '" +
                                                   record.toUtf8() + "'\nprintf 'org.example.Paint\\t3.3\\n-evil\\t1\\norg.example.Chat\\t\\n'\n");
    std::atomic<bool> cancelled{false};
    const auto found = FlatpakUpdateSource(flatpak).updates({"org.example.Paint", "org.example.Chat", "org.example.Mail"}, cancelled);
    ASSERT_TRUE(found) << found.error().toStdString();
    // "-evil" was listed but not asked for, and it isn't a plausible identifier either, so it is
    // dropped. Mail was asked for but not listed, so it has no entry.
    EXPECT_EQ(*found, (QHash<QString, QString>{{"org.example.Paint", "3.3"}, {"org.example.Chat", ""}}));
    QFile argv(record);
    ASSERT_TRUE(argv.open(QIODevice::ReadOnly));
    // The exact arguments matter because the output is read by its columns; LC_ALL=C keeps the
    // program's language from changing what it prints.
    EXPECT_EQ(argv.readAll(), "remote-ls\n--updates\n--app\n--columns=application,version\nLC_ALL=C\n");

    const auto failed = FlatpakUpdateSource(standIn("flatpak-broken", "echo nope >&2\nexit 3\n")).updates({"a.B"}, cancelled);
    ASSERT_FALSE(failed);
    // The status comes from the script's exit 3; what it wrote to stderr does not appear in the
    // message.
    EXPECT_EQ(failed.error(), "Flatpak couldn't list its updates (it ended with status 3).");
    EXPECT_FALSE(FlatpakUpdateSource("/nonexistent/flatpak").updates({"a.B"}, cancelled));
}

// PackageKit's daemon and one transaction, on the test's private bus.
class FakeTransaction final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit.Transaction")
public:
    QList<std::pair<QString, QString>> updates;
public Q_SLOTS:
    void GetUpdates(qulonglong) {
        // Sent from the event loop, after the method has returned, so the caller has the reply to
        // GetUpdates before the first Package signal, and Finished comes last.
        QTimer::singleShot(0, this, [this] {
            for (const auto& [id, summary] : updates)
                emit Package(11, id, summary);
            emit Finished(1, 5);
        });
    }
Q_SIGNALS:
    // QtDBus builds the bus signature from these parameter types, so changing one would stop the
    // source's connection from matching.
    void Package(uint info, const QString& packageId, const QString& summary);
    void Finished(uint exit, uint runtime);
};

class FakePackageKit final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit")
public:
    // Has to be set before a client calls CreateTransaction, which registers the transaction on
    // it.
    QDBusConnection* bus = nullptr;
    FakeTransaction transaction;
public Q_SLOTS:
    QDBusObjectPath CreateTransaction() {
        const QString path = "/org/freedesktop/PackageKit/t1";
        // The signals have to be exported along with the slots, or the packages and the end of the
        // transaction would never reach the bus.
        bus->registerObject(path, &transaction, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        return QDBusObjectPath(path);
    }
};

TEST(PackageKitUpdateSourceTest, TheCacheIsAskedOnceOverTheBus) {
    PrivateSessionBus privateBus;
    if (privateBus.address.isEmpty()) {
        // Where integration tests are required, a missing bus is a failure, so that it can't pass
        // unnoticed as a skip.
        if (integrationRequired())
            FAIL() << "dbus-daemon did not start";
        GTEST_SKIP() << "dbus-daemon is not available";
    }
    QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address, "packagekit-standin");
    ASSERT_TRUE(bus.isConnected());
    FakePackageKit daemon;
    daemon.bus = &bus;
    // The fields are separated by semicolons, name first and version second: the first entry gives
    // "editor" and "2.0-1". "other" is there to be ignored, as the test does not ask for it.
    daemon.transaction.updates = {{"editor;2.0-1;amd64;debian-security", "Editor"}, {"other;9;all;debian", "Other"}};
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/PackageKit", &daemon, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so a client that finds the service also
    // finds something to call.
    ASSERT_TRUE(bus.registerService("org.freedesktop.PackageKit"));
    std::atomic<bool> cancelled{false};
    PackageKitUpdateSource source(privateBus.address);
    // The look-ups run on the global pool over `source` and `cancelled`, past a failed wait.
    PooledWorkWait updatesEnd;
    auto future = QtConcurrent::run([&] { return source.updates({"editor", "mail"}, cancelled); });
    // The fake daemon answers from this thread's event loop, so the wait has to keep events
    // running; blocking on the future would hold up its own answer.
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000)) << "PackageKit's answer";
    const auto found = future.result();
    ASSERT_TRUE(found) << found.error().toStdString();
    // Mail was asked for but is not among the updates, so it has no entry, and that is not an
    // error.
    EXPECT_EQ(*found, (QHash<QString, QString>{{"editor", "2.0-1"}}));
    // With the name gone from the private bus, the second look-up meets a working bus but no
    // PackageKit.
    bus.unregisterService("org.freedesktop.PackageKit");
    QDBusConnection::disconnectFromBus("packagekit-standin");

    // Nobody answering is a sentence, not an empty list.
    auto none = QtConcurrent::run([&] { return source.updates({"editor"}, cancelled); });
    ASSERT_TRUE(waitUntil([&] { return none.isFinished(); }, 30000));
    ASSERT_FALSE(none.result());
    EXPECT_EQ(none.result().error(), "The system's package cache couldn't be read through PackageKit.");
}

} // namespace
} // namespace talvorn

#include "AppUpdateCheckTest.moc"
