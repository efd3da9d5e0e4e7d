/*
 * Runs the exchange-rate cache against a small HTTP server on the loopback address and a fake
 * defaults store. The clock is passed in as a lambda, so the age of a fetch is exact and no test
 * has to wait for it. Client and server share the test's thread: a refresh starts a request, and
 * waitFor() turns the event loop until loading() is false. The tests then compare the rates, the
 * date, the failure text and the number of requests. Several objects over one defaults store stand
 * for successive starts of the program.
 */
#include "TALVORN/launcher/search/LauncherRates.h"
#include "platform/testing/FakeDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QString key = QString::fromLatin1(LauncherRates::defaultsKey);

// Builds a feed with the first `currencies` codes at rates 1.5, 2.5, 3.5 and so on, so USD is 1.5.
// The count must not pass ten, the length of the code table. Without the date the outer Cube has
// no time attribute.
QByteArray feed(int currencies, bool withDate = true) {
    static const char* codes[] = {"USD", "JPY", "BGN", "CZK", "DKK", "GBP", "HUF", "PLN", "RON", "SEK"};
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gesmes:Envelope><Cube>";
    body += withDate ? "<Cube time='2026-12-24'>" : "<Cube>";
    for (int i = 0; i < currencies; ++i)
        body += QByteArray("<Cube currency='") + codes[i] + "' rate='" + QByteArray::number(1.5 + i) + "'/>";
    return body + "</Cube></Cube></gesmes:Envelope>";
}

// Answers every request with one document over plain HTTP, counting requests.
class FakeFeed {
public:
    // Listens on a port the system picks, so url() has a usable port once the constructor is done.
    explicit FakeFeed(QByteArray document) : body(std::move(document)) {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++requests;
                // The socket is also the context object, so this handler is dropped when the
                // socket is destroyed.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The length is taken from `body` when the answer is written, so a test may
                    // swap the document between two requests.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes after the pending bytes are written, as the Connection: close header
                    // announced.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/stats/eurofxref/eurofxref-daily.xml").arg(server.serverPort())); }

    QTcpServer server;
    int requests = 0;
    // What the next request is answered with.
    QByteArray body;
};

// Processes events until the condition holds. The fake server lives on this thread, so a plain
// sleep would keep it from answering. A timeout records a failure and returns false; callers wrap
// the call in ASSERT_TRUE to stop there.
bool waitFor(const std::function<bool()>& condition, const char* what) {
    const QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "waited 5 s for " << what;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

const QDateTime now = QDateTime(QDate(2026, 12, 24), QTime(18, 0), QTimeZone::utc());

TEST(LauncherRatesTest, ParsesRatesAndDateByTheirPatterns) {
    const LauncherRates::Parsed parsed = LauncherRates::parse(
        "<Cube time=\"2026-12-24\"><Cube currency=\"USD\" rate=\"1.04\"/><Cube currency='JPY' rate='163.2'/>"
        "<Cube currency='XXX' rate='0'/><Cube currency='YYY' rate='1.2.3'/><Cube currency='usd' rate='2'/>"
        "<Cube currency='USD' rate='1.05'/>");
    // USD comes twice and the later 1.05 wins over 1.04. The zero rate, the malformed 1.2.3 and
    // the lower-case code are left out, while both quote styles are read.
    EXPECT_EQ(parsed.rates, (QHash<QString, double>{{"USD", 1.05}, {"JPY", 163.2}}));
    EXPECT_EQ(parsed.date, "2026-12-24");
    EXPECT_FALSE(LauncherRates::parse("<html>error</html>").date);
}

TEST(LauncherRatesTest, FetchesWhenMissingAndKeepsWhatItFetched) {
    FakeFeed server(feed(8));
    auto defaults = std::make_shared<platform::FakeDefaults>();
    LauncherRates rates(defaults, server.url(), [] { return now; });
    // The euro is there at 1.0 before anything was fetched.
    EXPECT_EQ(rates.rates(), (QHash<QString, double>{{"EUR", 1.0}}));
    int completions = 0;
    rates.refreshIfNeeded([&] { ++completions; });
    // A call during a fetch starts no second request, and its callback is not run: one request and
    // one completion are expected below.
    rates.refreshIfNeeded([&] { ++completions; });
    ASSERT_TRUE(waitFor([&] { return !rates.loading(); }, "the first fetch"));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(completions, 1);
    // Eight fetched currencies and the euro.
    EXPECT_EQ(rates.rates().size(), 9);
    EXPECT_EQ(rates.rates().value("USD"), 1.5);
    EXPECT_EQ(rates.date(), "2026-12-24");
    EXPECT_EQ(rates.fetchedAt(), now);

    // What was kept is read at the next start, and is fresh for 12 hours.
    LauncherRates later(defaults, server.url(), [] { return now.addSecs(11 * 3600); });
    EXPECT_EQ(later.rates(), rates.rates());
    EXPECT_EQ(later.fetchedAt(), now);
    later.refreshIfNeeded([] {});
    EXPECT_FALSE(later.loading());
    // 13 hours is past the 12 for which a fetch is fresh, so the same stored rates now lead to a
    // second request.
    LauncherRates stale(defaults, server.url(), [] { return now.addSecs(13 * 3600); });
    stale.refreshIfNeeded([] {});
    EXPECT_TRUE(stale.loading());
    ASSERT_TRUE(waitFor([&] { return !stale.loading(); }, "the stale fetch"));
    EXPECT_EQ(server.requests, 2);
}

TEST(LauncherRatesTest, AShortFeedOrNoServerKeepsTheRatesSaysWhyAndFetchesAtMostOnceAMinute) {
    FakeFeed five(feed(5));
    auto defaults = std::make_shared<platform::FakeDefaults>();
    QDateTime clock = now;
    // The clock is captured by reference, so the test moves time by assigning to `clock`.
    LauncherRates rates(defaults, five.url(), [&] { return clock; });
    int completions = 0;
    rates.refreshIfNeeded([&] { ++completions; });
    ASSERT_TRUE(waitFor([&] { return !rates.loading(); }, "the five-rate fetch"));
    EXPECT_EQ(completions, 1) << "the answer is built again to show the failure";
    EXPECT_EQ(rates.rates().size(), 1);
    // The refused feed is not stored either, so the next start would not load it.
    EXPECT_FALSE(defaults->value(key));
    ASSERT_TRUE(rates.failure());
    EXPECT_TRUE(rates.failure()->contains(QStringLiteral("held 5 rates"))) << rates.failure()->toStdString();

    // The answer rebuilt by that completion asks again at once: no second fetch until a minute passed.
    clock = now.addSecs(LauncherRates::retryInterval.count() - 1);
    rates.refreshIfNeeded([&] { ++completions; });
    EXPECT_FALSE(rates.loading());
    EXPECT_EQ(five.requests, 1);
    // Exactly the interval is enough; one second less was refused above.
    clock = now.addSecs(LauncherRates::retryInterval.count());
    five.body = feed(8);
    rates.refreshIfNeeded([&] { ++completions; });
    EXPECT_TRUE(rates.loading());
    ASSERT_TRUE(waitFor([&] { return !rates.loading(); }, "the fetch a minute later"));
    EXPECT_EQ(five.requests, 2);
    EXPECT_EQ(rates.rates().size(), 9);
    EXPECT_FALSE(rates.failure()) << "a success clears the failure";

    quint16 closedPort = 0;
    {
        // Takes a free port and gives it up at the end of the scope, so that the connection
        // attempt below meets a port without a listener.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        closedPort = closed.serverPort();
    }
    LauncherRates offline(std::make_shared<platform::FakeDefaults>(), QUrl(QString("http://127.0.0.1:%1/x.xml").arg(closedPort)),
                          [] { return now; });
    bool completed = false;
    offline.refreshIfNeeded([&] { completed = true; });
    ASSERT_TRUE(waitFor([&] { return !offline.loading(); }, "the failed fetch"));
    EXPECT_TRUE(completed);
    ASSERT_TRUE(offline.failure());
    EXPECT_TRUE(offline.failure()->startsWith(QStringLiteral("The exchange rates could not be fetched: ")));
    EXPECT_TRUE(offline.failure()->endsWith(u'.'));
}

TEST(LauncherRatesTest, StoredFormsLoadKeyByKey) {
    auto noRates = std::make_shared<platform::FakeDefaults>(
        QVariantMap{{key, QVariantMap{{"date", "2026-01-02"}, {"fetched", 1.0e9}}}});
    // A stored record without rates counts as nothing stored: its date and its fetch time of 1.0e9
    // are ignored too, and fetchedAt() is the epoch.
    LauncherRates empty(noRates, QUrl(), [] { return now; });
    EXPECT_EQ(empty.rates(), (QHash<QString, double>{{"EUR", 1.0}}));
    EXPECT_FALSE(empty.date());
    EXPECT_EQ(empty.fetchedAt().toSecsSinceEpoch(), 0);

    // A document without a date is kept with the empty date, which loads as a present, empty date.
    FakeFeed undated(feed(7, false));
    auto defaults = std::make_shared<platform::FakeDefaults>();
    LauncherRates rates(defaults, undated.url(), [] { return now; });
    rates.refreshIfNeeded([] {});
    ASSERT_TRUE(waitFor([&] { return !rates.loading(); }, "the undated fetch"));
    // Right after the fetch the date is absent; the object built next from the same defaults has
    // it present but empty.
    EXPECT_FALSE(rates.date());
    EXPECT_EQ(LauncherRates(defaults, QUrl(), [] { return now; }).date(), QString());
}

} // namespace
} // namespace talvorn
