// Web capture in the real headless browser against a local HTTP server of the test's own.
#include "TALVORN/capture/web/CaptureWebSession.h"
#include "platform/capture/WebPagesChromium.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <csignal>

using namespace talvorn;
using namespace std::chrono_literals;
using platform::WebPageChromium;
using platform::WebPagesChromium;

namespace {

// Answers a few fixed pages; "/hang" is accepted and never answered.
class FixtureServer {
public:
    FixtureServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QStringList requested;

private:
    void answer(QTcpSocket* socket) {
        const QByteArray head = socket->peek(8192);
        if (!head.contains("\r\n\r\n"))
            return;
        socket->readAll();
        const QUrl target(QString::fromLatin1(head.split(' ').value(1)));
        const QString path = target.path();
        const QUrlQuery query(target);
        requested.append(path);
        QByteArray status = "200 OK";
        QByteArray extra;
        QByteArray body;
        if (path == QStringLiteral("/hang"))
            return;
        if (path == QStringLiteral("/redirect")) {
            status = "302 Found";
            extra = "Location: /final\r\n";
        } else if (path == QStringLiteral("/final")) {
            body = "<!doctype html><title>  Final page \n</title><p>here</p>";
        } else if (path == QStringLiteral("/scheme")) {
            body = "<!doctype html><style>html,body{margin:0;height:100%;background:#ffffff}"
                   "@media (prefers-color-scheme: dark){html,body{background:#000000}}</style>";
        } else if (path == QStringLiteral("/blink")) {
            // Red and blue in turn, for as long as the page is open.
            body = "<!doctype html><style>html,body{margin:0;height:100%;background:#ff0000}</style><body><script>"
                   "let n=0;setInterval(()=>{document.body.style.background=(++n%2)?'#0000ff':'#ff0000'},120)"
                   "</script></body>";
        } else if (path == QStringLiteral("/links")) {
            // A page taller than the viewport with a link over its whole first screen.
            body = "<!doctype html><title>Links</title><style>html,body{margin:0}a{display:block;height:900px}"
                   "div{height:3000px}</style><a href=\"/final\">next</a><div></div>";
        } else if (path == QStringLiteral("/tall")) {
            // A page exactly `h` pixels tall, red in its last 8 rows.
            const int height = query.queryItemValue(QStringLiteral("h")).toInt();
            body = QStringLiteral("<!doctype html><style>html,body{margin:0}div{height:%1px;background:"
                                  "linear-gradient(to bottom,#00ff00 0,#00ff00 calc(100% - 8px),#ff0000 "
                                  "calc(100% - 8px))}</style><div></div>")
                       .arg(height - 0)
                       .toUtf8();
        } else {
            status = "404 Not Found";
            body = "<!doctype html><title>Missing</title>";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

class CaptureWebChromiumFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (WebPagesChromium().unavailableReason())
            GTEST_SKIP() << "chromium-headless-shell is not installed";
    }
    bool loadAndWait(const QString& address) {
        session.setAddress(address);
        session.load();
        return talvorn::testing::waitUntil([&] { return !session.loading(); }, 30000) && session.loaded();
    }
    std::expected<QImage, CaptureWebFailure> captured() {
        std::optional<std::expected<QByteArray, CaptureWebFailure>> result;
        session.capture([&result](auto outcome) { result = std::move(outcome); });
        if (!talvorn::testing::waitUntil([&] { return result.has_value(); }, 30000))
            return std::unexpected(CaptureWebFailure{false, QStringLiteral("no answer")});
        if (!*result)
            return std::unexpected(result->error());
        return QImage::fromData(**result, "PNG");
    }

    FixtureServer server;
    WebPagesChromium pages;
    CaptureWebSession session{{pages}};
};

// Socket inodes of `pid` and of every process below it.
QSet<QString> socketsOfTree(pid_t root) {
    QHash<pid_t, pid_t> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parents.insert(pid, pid_t(fields.value(1).toInt()));
    }
    QSet<QString> sockets;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        pid_t walk = it.key();
        while (walk > 1 && walk != root)
            walk = parents.value(walk, 0);
        if (walk != root)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(it.key());
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
            const QString link = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
            if (link.contains(QStringLiteral("socket:[")))
                sockets.insert(link.section(QLatin1Char('['), 1).chopped(1));
        }
    }
    return sockets;
}

QSet<QString> listeningInodes() {
    QSet<QString> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.value(3) == "0A")
                inodes.insert(QString::fromLatin1(fields.value(9)));
        }
    }
    return inodes;
}

TEST(CaptureWebProfilesTest, ProfilesOfAKilledRunAreSweptAndLiveOnesKept) {
    const QString folder = talvorn::testing::temporaryFolder();
    const auto makeProfile = [&](const QString& name, const std::optional<QByteArray>& owner) {
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/Default")));
        if (owner) {
            QFile file(QDir(path).filePath(platform::WebPagesChromium::ownerFileName));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*owner);
        }
        return path;
    };
    // This process owns one; a pid that ended, and this pid with another start time (used again), do not.
    QFile self(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray line = self.readAll();
    const QByteArray started = line.mid(line.lastIndexOf(')') + 2).split(' ').at(19);
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QString live = makeProfile(QStringLiteral("talvorn-web-live01"), pid + ' ' + started);
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished(5000));
    const QString killed =
        makeProfile(QStringLiteral("talvorn-web-dead01"), QByteArray::number(ended.processId()) + " 1");
    const QString reused = makeProfile(QStringLiteral("talvorn-web-reus01"), pid + " 1");
    const QString recent = makeProfile(QStringLiteral("talvorn-web-new001"), std::nullopt);
    const QString other = makeProfile(QStringLiteral("not-ours"), QByteArray("1 1"));
    const QString target = makeProfile(QStringLiteral("target"), std::nullopt);
    ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QStringLiteral("talvorn-web-link01"))));

    EXPECT_EQ(platform::WebPagesChromium::sweepLeftoverProfiles(folder), 2);
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(reused));
    EXPECT_TRUE(QFileInfo::exists(recent)) << "without an owner record, only an old folder goes";
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Default"))) << "a link is never followed";
}

} // namespace

TEST_F(CaptureWebChromiumFixture, ARedirectEndsAtItsFinalAddressWithTheTitleAndViewportsAreExact) {
    // Nothing listens on a port just given up: the failure is told in words, and nothing is loaded.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    EXPECT_FALSE(loadAndWait(QStringLiteral("http://127.0.0.1:%1/").arg(closed)));
    EXPECT_EQ(session.issue(), QStringLiteral("Could not connect to the server."));
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/redirect")))) << session.issue().value_or(QString()).toStdString();
    EXPECT_EQ(session.address(), server.url(QStringLiteral("/final")));
    EXPECT_EQ(session.title(), QStringLiteral("Final page"));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return session.address() == server.url(QStringLiteral("/final")); }))
        << "the address shown is the page reached";
    EXPECT_FALSE(session.issue());

    session.setFullPage(false);
    for (CaptureWebViewport viewport : allCaptureWebViewports()) {
        session.setViewport(viewport);
        const auto picture = captured();
        ASSERT_TRUE(picture) << picture.error().message.toStdString();
        EXPECT_EQ(picture->size(), viewportSize(viewport)) << rawValue(viewport).toStdString();
    }
}

TEST_F(CaptureWebChromiumFixture, APageThatFollowsTheColourSchemeIsTakenInEachLook) {
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/scheme"))));
    session.setFullPage(false);
    for (const auto& [look, colour] : {std::pair{QStringLiteral("Dark"), QColor(Qt::black)},
                                       std::pair{QStringLiteral("Light"), QColor(Qt::white)}}) {
        session.setAppearance(look);
        const auto picture = captured();
        ASSERT_TRUE(picture) << picture.error().message.toStdString();
        EXPECT_EQ(picture->pixelColor(700, 450), colour) << look.toStdString();
    }
}

TEST_F(CaptureWebChromiumFixture, ThePreviewFollowsAnAnimatedPageScaledAndAKilledBrowserIsTold) {
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/blink"))));
    QSet<QRgb> seen;
    QSize frameSize;
    QObject::connect(&session, &CaptureWebSession::frameChanged, [&] {
        const QImage& frame = session.previewFrame();
        if (frame.isNull())
            return;
        frameSize = frame.size();
        const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        // JPEG: near the pure colours, not on them.
        if (middle.red() > 200 && middle.blue() < 60)
            seen.insert(qRgb(255, 0, 0));
        if (middle.blue() > 200 && middle.red() < 60)
            seen.insert(qRgb(0, 0, 255));
    });
    session.setPreviewing(true, QSize(360, 360));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.size() == 2; }, 15000))
        << "waited for frames of both colours; saw " << seen.size();
    EXPECT_EQ(frameSize, QSize(360, 225)) << "the viewport, made to fit the preview";

    auto* page = dynamic_cast<WebPageChromium*>(session.page());
    ASSERT_TRUE(page);
    const pid_t killed = page->processId();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return session.issue().has_value(); }, 10000))
        << "waited for the ended browser to be told";
    EXPECT_EQ(*session.issue(), QStringLiteral("The browser stopped unexpectedly. Try loading the page again."));
    EXPECT_FALSE(session.loaded());
    EXPECT_TRUE(session.previewFrame().isNull());
    // The next load starts another browser.
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/final")))) << session.issue().value_or(QString()).toStdString();
    auto* another = dynamic_cast<WebPageChromium*>(session.page());
    ASSERT_TRUE(another);
    EXPECT_NE(another->processId(), killed);
}

TEST_F(CaptureWebChromiumFixture, ThePreviewsWheelScrollsThePageAndAFollowedLinkIsWhatACaptureRecords) {
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/links"))));
    const auto scrolled = [this] {
        std::optional<double> y;
        session.page()->evaluate(QStringLiteral("window.scrollY"), [&y](auto result) {
            y = result ? result->toDouble() : -1;
        });
        talvorn::testing::waitUntil([&] { return y.has_value(); }, 10000);
        return y.value_or(-1);
    };
    session.point(platform::WebPage::Pointer::wheel, QPointF(700, 450), QPointF(0, 300));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return scrolled() >= 299; }, 10000)) << "scrollY " << scrolled();
    session.point(platform::WebPage::Pointer::wheel, QPointF(700, 450), QPointF(0, -300));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return scrolled() == 0; }, 10000));

    session.point(platform::WebPage::Pointer::press, QPointF(700, 300));
    session.point(platform::WebPage::Pointer::release, QPointF(700, 300));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return session.url() == QUrl(server.url(QStringLiteral("/final"))); }, 15000))
        << "the page's address is " << session.url().toString().toStdString();
    EXPECT_EQ(session.title(), QStringLiteral("Final page"));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return session.address() == server.url(QStringLiteral("/final")); }))
        << "the address shown is the page reached";
}

TEST_F(CaptureWebChromiumFixture, APageOf16666PointsIsTakenWholeInBandsAndOneOf16667IsRefused) {
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/tall?h=16666"))));
    const auto picture = captured();
    ASSERT_TRUE(picture) << picture.error().message.toStdString();
    ASSERT_EQ(picture->size(), QSize(1440, 16666));
    EXPECT_EQ(picture->pixelColor(10, 16383), QColor(0, 255, 0)) << "the first band's last row";
    EXPECT_EQ(picture->pixelColor(10, 16384), QColor(0, 255, 0)) << "the second band's first row";
    EXPECT_EQ(picture->pixelColor(10, 16665), QColor(255, 0, 0)) << "the page's last row";
    EXPECT_EQ(picture->pixelColor(10, 16657), QColor(0, 255, 0));

    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/tall?h=16667"))));
    const auto refused = captured();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, CaptureWebSession::tooLongMessage);
    EXPECT_EQ(session.page()->size(), QSize(1440, 900));
}

TEST_F(CaptureWebChromiumFixture, ALoadReplacedByAnotherIsIgnoredAndAnUnansweredRequestTimesOut) {
    session.setAddress(server.url(QStringLiteral("/hang")));
    session.load();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return server.requested.contains(QStringLiteral("/hang")); }, 20000));
    ASSERT_TRUE(loadAndWait(server.url(QStringLiteral("/final"))));
    EXPECT_FALSE(session.issue());
    EXPECT_EQ(session.address(), server.url(QStringLiteral("/final")));

    // The request timer, shortened here, under the session's watchdog.
    std::optional<platform::WebPage::Failure> failure;
    // The replaced load's own cancellation may come in late; only the new load's ending counts.
    session.page()->onFailed = [&failure](const platform::WebPage::Failure& f) {
        if (!f.cancelled)
            failure = f;
    };
    session.page()->load(QUrl(server.url(QStringLiteral("/hang"))), 1500ms);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return failure.has_value(); }, 10000));
    EXPECT_EQ(failure->message, QStringLiteral("The request timed out."));
}

TEST_F(CaptureWebChromiumFixture, PopupsAreClosedNoSocketListensAndNoProfileIsLeft) {
    auto own = std::make_unique<CaptureWebSession>(CaptureWebSession::Dependencies{pages});
    own->setAddress(server.url(QStringLiteral("/final")));
    own->load();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return own->loaded(); }, 30000));
    auto* page = static_cast<WebPageChromium*>(own->page());
    const QString profile = page->profileFolder();
    const pid_t pid = page->processId();
    EXPECT_TRUE(QDir(profile).exists());

    std::optional<QJsonValue> opened;
    page->evaluate(QStringLiteral("window.open('/final?popup') !== null"),
                   [&opened](auto result) { opened = result.value_or(QJsonValue()); });
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return opened.has_value(); }));
    std::optional<int> count;
    talvorn::testing::waitUntil(
        [&] {
            count.reset();
            page->countPages([&count](int n) { count = n; });
            talvorn::testing::waitUntil([&] { return count.has_value(); });
            return count == 1;
        },
        5000);
    EXPECT_TRUE(opened->toBool()) << "the page did get a window to open";
    EXPECT_EQ(count, 1) << "the popup was closed";

    const QSet<QString> sockets = socketsOfTree(pid);
    EXPECT_FALSE(sockets.isEmpty()) << "the browser's own sockets are seen";
    EXPECT_FALSE(sockets.intersects(listeningInodes())) << "no socket of the browser listens";

    own.reset();
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !QDir(profile).exists() && ::kill(pid, 0) != 0; }, 10000))
        << "the profile folder and the browser are gone";
}

TEST(CaptureWebUnavailableTest, WithoutTheBrowserWebCaptureSaysItIsUnavailable) {
    WebPagesChromium pages(QStringLiteral("/nonexistent/chromium-headless-shell"));
    CaptureWebSession session{{pages}};
    ASSERT_TRUE(session.unavailableReason());
    session.setAddress(QStringLiteral("example.org"));
    session.load();
    EXPECT_EQ(session.issue(), session.unavailableReason());
    EXPECT_FALSE(session.loading());
}
