/*
 * Checks, without touching a network, how an installed application's version is judged against an
 * update feed, a store lookup and a cask catalogue. The lower layers come first: number
 * comparison, feed parsing and catalogue indexing are tested directly, and the route tests then
 * run AppUpdateChecker on top of them. A route test files a canned reply under the exact address
 * the checker will ask for, runs the check and compares status, page and source. The fetcher is
 * shared between test and checker, so replies can be swapped after a checker is built, and its
 * list of asked addresses shows whether a cancelled check still fetched.
 */
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/apps/inventory/AppVersions.h"
#include "TALVORN/apps/inventory/AppcastParser.h"
#include "TALVORN/apps/inventory/CaskCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Canned answers by address; every address asked is kept.
class CannedFetcher final : public AppUpdateFetching {
public:
    // Keyed by the address as QUrl prints it. An address with no entry answers as unavailable, so
    // a checker that asks for the wrong one fails its test instead of reaching a network.
    QHash<QString, std::expected<QByteArray, AppUpdateFetchError>> answers;
    QStringList asked;
    // Records the address before looking it up, so failed requests are kept too. The cancel flag
    // is ignored here: an empty list after a cancelled check therefore means the checker itself
    // stopped before fetching.
    std::expected<QByteArray, AppUpdateFetchError> fetch(const QUrl& url, qint64 limit, const std::atomic<bool>&) override {
        asked << url.toString();
        const auto found = answers.constFind(url.toString());
        if (found == answers.constEnd())
            return std::unexpected(AppUpdateFetchError{AppUpdateFetchError::Kind::unavailable, {}});
        // The limit is inclusive: a body of exactly that size passes and one byte more fails.
        // has_value() must come first, because an entry holding an error has no body to measure.
        if (found->has_value() && (*found)->size() > limit)
            return std::unexpected(AppUpdateFetchError{AppUpdateFetchError::Kind::tooLarge, {}});
        return *found;
    }
};

// An empty build falls back to the version, so a caller that passes only "1" gets build "1" as
// well. Tests of the feed route pass the build explicitly, since that is what the feed's version
// is held against.
InstalledApplication application(const QString& file, const QString& id, const QString& version, const QString& build = {}) {
    InstalledApplication made;
    made.url = QUrl::fromLocalFile("/home/user/.local/share/applications/" + file);
    made.name = file;
    made.bundleID = id;
    made.version = version;
    made.build = build.isEmpty() ? version : build;
    return made;
}

// The result is optional: 1, 0 or -1 style ordering exists just for plain numbers, and nullopt
// means the two can't be ordered. Numbers are compared part by part, not as text, so 1.10 is above
// 1.9, and a missing part counts as zero.
TEST(AppVersionsTest, OrdersOnlyPlainDottedNumbers) {
    using AppVersions::compare;
    EXPECT_EQ(compare("1.2", "1.2.0"), 0);
    EXPECT_EQ(compare("1.10", "1.9"), 1);
    EXPECT_EQ(compare("2", "1.99.99"), 1);
    EXPECT_EQ(compare("1.0b2", "1.0"), std::nullopt);
    // Identical text is equal even when it isn't a plain number. The feed case "same label" relies
    // on this to call "Unavailable" against "Unavailable" up to date.
    EXPECT_EQ(compare("1.0b2", "1.0b2"), 0);
    EXPECT_EQ(AppVersions::components(" \t3.4 "), (QList<quint32>{3, 4}));
    // Spaces and tabs around the number are tolerated, a line break is not. Nine parts are one too
    // many, and ten digits are refused although 1234567890 would fit in a quint32, so the bound is
    // on digits and not on overflow. Digits outside ASCII don't count as digits.
    for (const char* bad : {"3.4\n", "1..2", ".5", "5.", "", "1.2.3.4.5.6.7.8.9", "1234567890", "١.٢"})
        EXPECT_FALSE(AppVersions::components(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(AppVersions::components("1.2.3.4.5.6.7.8"));
    EXPECT_EQ(AppVersions::components("007.123456789"), (QList<quint32>{7, 123456789}));
    EXPECT_FALSE(AppVersions::components(QString("1.").repeated(32) + "1"));
    // Guards against comparing unrelated numbering schemes, such as a year against a small release
    // number. The pairs fit a factor of ten between the leading parts: 3 and 29 pass, 3 and 30
    // don't. Zero behaves like one here, so 0 and 9 pass. The order of the arguments doesn't
    // matter to the outcome for 2024 and 5, where the larger comes first.
    struct Scale {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Scale& c : {Scale{"3", "29", true}, Scale{"3", "30", false}, Scale{"0", "9", true}, Scale{"1", "10", false},
                           Scale{"2024", "5", false}, Scale{"9", "10", true}})
        EXPECT_EQ(AppVersions::sameScale(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(AppVersions::systemText(14, 0, 0), "14.0.0");
}

// The channel's own elements are written before the items, although they are the second argument.
// Both strings go in as raw XML, so callers must pass well-formed markup.
QByteArray feed(const QString& items, const QString& channelExtra = {}) {
    return QStringLiteral("<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                          "<channel>%1%2</channel></rss>")
        .arg(channelExtra, items)
        .toUtf8();
}

TEST(AppcastParserTest, ExtractsReleasesAsTheFeedWritesThem) {
    // The first two items put the enclosure's attribute before and after the version element, to
    // show that the element wins in either order. The last one hides other values inside its
    // deltas, and adds character data that belongs to no field.
    const auto parsed = AppcastParser::parse(feed(
        "<item><enclosure sparkle:version=\"100\" sparkle:shortVersionString=\"1.0\"/><sparkle:version>101</sparkle:version></item>"
        "<item><sparkle:version>201</sparkle:version><enclosure sparkle:version=\"200\"/></item>"
        "<item><link>https://a.example/notes</link><sparkle:releaseNotesLink>https://b.example/n</sparkle:releaseNotesLink></item>"
        "<item><sparkle:releaseNotesLink>https://b.example/n</sparkle:releaseNotesLink><link>http://plain.example/</link></item>"
        "<item><sparkle:version>3</sparkle:version><sparkle:deltas><enclosure sparkle:version=\"9\"/>"
        "<sparkle:version>8</sparkle:version><sparkle:minimumSystemVersion>5.1</sparkle:minimumSystemVersion>"
        "</sparkle:deltas><sparkle:channel></sparkle:channel>"
        "<sparkle:shortVersionString>\n  3 final \n</sparkle:shortVersionString><![CDATA[ignored]]></item>",
        "<link>ftp://x.example/</link><link>https://home.example/</link><link>https://later.example/</link>"));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->items.size(), 5);
    // The ftp link is passed over and the first https link is kept; a later one doesn't replace
    // it.
    EXPECT_EQ(parsed->channelLink, QUrl("https://home.example/"));
    EXPECT_EQ(parsed->items[0].version, "101");
    EXPECT_EQ(parsed->items[0].displayVersion, "1.0");
    EXPECT_EQ(parsed->items[1].version, "201");
    // An https link is preferred to the release notes. In the next item the link is plain http, so
    // it is dropped and the release notes take its place.
    EXPECT_EQ(parsed->items[2].link, QUrl("https://a.example/notes"));
    EXPECT_EQ(parsed->items[3].link, QUrl("https://b.example/n"));
    // Versions inside the deltas, here 9 and 8, must not replace the item's own 3. The minimum
    // system is different: 5.1 stands just inside the deltas and is still taken.
    EXPECT_EQ(parsed->items[4].version, "3");
    EXPECT_EQ(parsed->items[4].minimumSystemVersion, "5.1");
    EXPECT_EQ(parsed->items[4].channel, QString());
    // Outer whitespace and line breaks are trimmed, while the space inside the text stays.
    EXPECT_EQ(parsed->items[4].displayVersion, "3 final");

    // Another prefix for the namespace: only the link is read.
    const auto other = AppcastParser::parse(
        "<rss xmlns:s=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item><s:version>2</s:version>"
        "<link>https://x.example/</link></item></channel></rss>");
    ASSERT_TRUE(other);
    // An item without a version is still returned, with its other fields empty, so code that uses
    // the items has to cope with a missing version.
    EXPECT_EQ(other->items, (QList<AppcastItem>{AppcastItem{{}, {}, {}, {}, {}, QUrl("https://x.example/")}}));

    // Broken XML fails the whole parse, even though an item had already been opened and closed in
    // it.
    EXPECT_FALSE(AppcastParser::parse("<rss><channel><item></channel>"));
    // A usable address needs the https scheme and a host. Leading space is refused, not trimmed.
    EXPECT_FALSE(AppcastParser::secureURL("http://a.example/"));
    EXPECT_FALSE(AppcastParser::secureURL("https:///path"));
    EXPECT_FALSE(AppcastParser::secureURL(" https://a.example/"));
    EXPECT_FALSE(AppcastParser::secureURL("/relative"));
}

TEST(AppcastParserTest, HostileFeedsYieldNothing) {
    const QString item = "<item><sparkle:version>1</sparkle:version></item>";
    // 2,001 items are the most a feed may hold. One more refuses the feed as a whole; the list is
    // not cut short.
    EXPECT_EQ(AppcastParser::parse(feed(item.repeated(2001)))->items.size(), 2001);
    EXPECT_FALSE(AppcastParser::parse(feed(item.repeated(2002))));
    // rss and channel are two element starts: 199,998 more make exactly 200,000.
    EXPECT_TRUE(AppcastParser::parse(feed(QString("<x/>").repeated(199998))));
    EXPECT_FALSE(AppcastParser::parse(feed(QString("<x/>").repeated(199999))));
    const auto longText = AppcastParser::parse(feed("<item><sparkle:version>" + QString("7").repeated(5000) + "</sparkle:version></item>"));
    ASSERT_TRUE(longText);
    EXPECT_LE(longText->items[0].version->size(), 5000);
}

// One feed and the answer expected for it. The name appears in failure messages, and the page is
// optional because a result may have none.
struct FeedCase {
    const char* name;
    QString system;
    QString build;
    QString items;
    AppUpdateStatus expected;
    std::optional<QUrl> page;
};

TEST(AppUpdateRoutesTest, FeedCheckChoosesTheReleaseThisSystemRuns) {
    auto fetcher = std::make_shared<CannedFetcher>();
    // QUrl lowers the case of the host, which is why the label below reads updates.example.org.
    // Answers must be filed under address.toString(), not under the text written here.
    const QUrl address("https://Updates.Example.org/appcast.xml");
    const QString channel = "<link>https://home.example/</link>";
    const auto v = [](const QString& version, const QString& extra = {}) {
        return "<item><sparkle:version>" + version + "</sparkle:version>" + extra + "</item>";
    };
    // Builds decide and the short version is just shown: 1234 against 1200 and 1300 gives "1.3". A
    // release with a channel element, even an empty one, is left out, as is one whose maximum is
    // below the system. A maximum of 14.5 still admits 14.5.0, and a maximum that isn't a number
    // is ignored. On 13.6.0, release 120 needs 14.0, so build 100 is offered 110; build 110
    // already has that and is told that 1.2 needs 14.0.
    const QList<FeedCase> cases = {
        {"all beta", "14.5.0", "1", v("2", "<sparkle:channel>beta</sparkle:channel>") + v("3", "<sparkle:channel></sparkle:channel>"),
         AppUpdateStatus::unknown("The update feed lists no release for everyone."), QUrl("https://home.example/")},
        {"maximum below", "14.5.0", "1", v("2", "<sparkle:maximumSystemVersion>14.4</sparkle:maximumSystemVersion>"),
         AppUpdateStatus::unknown("The update feed lists no release for everyone."), QUrl("https://home.example/")},
        {"maximum equal", "14.5.0", "1", v("2", "<sparkle:maximumSystemVersion>14.5</sparkle:maximumSystemVersion>"),
         AppUpdateStatus::available("2"), QUrl("https://home.example/")},
        {"maximum word", "14.5.0", "1", v("2", "<sparkle:maximumSystemVersion>later</sparkle:maximumSystemVersion>"),
         AppUpdateStatus::available("2"), QUrl("https://home.example/")},
        {"newer", "14.5.0", "1234",
         v("1200") + v("1300", "<sparkle:shortVersionString>1.3</sparkle:shortVersionString><link>https://r.example/1.3</link>"),
         AppUpdateStatus::available("1.3"), QUrl("https://r.example/1.3")},
        {"older runnable", "13.6.0", "100",
         v("120", "<sparkle:minimumSystemVersion>14.0</sparkle:minimumSystemVersion>") + v("110"),
         AppUpdateStatus::available("110"), QUrl("https://home.example/")},
        {"needs newer", "13.6.0", "110",
         v("120", "<sparkle:minimumSystemVersion>14.0</sparkle:minimumSystemVersion><sparkle:shortVersionString>1.2</sparkle:shortVersionString>") + v("110"),
         AppUpdateStatus::needsNewerSystem("1.2", "14.0"), QUrl("https://home.example/")},
        {"up to date", "14.5.0", "130", v("120", "<link>https://r.example/120</link>") + v("110"), AppUpdateStatus::upToDate(),
         QUrl("https://r.example/120")},
        {"first of equals", "14.5.0", "1", v("2.0", "<link>https://r.example/a</link>") + v("2.0.0", "<link>https://r.example/b</link>"),
         AppUpdateStatus::available("2.0"), QUrl("https://r.example/a")},
        {"unordered", "14.5.0", "1", v("2.0") + v("2.0b1"),
         AppUpdateStatus::unknown("The feed's version numbers can't be compared reliably."), QUrl("https://home.example/")},
        {"no build", "14.5.0", "Unavailable", v("2.0"),
         AppUpdateStatus::unknown("The installed build and the feed's version can't be compared reliably."), QUrl("https://home.example/")},
        {"same label", "14.5.0", "Unavailable", v("Unavailable"), AppUpdateStatus::upToDate(), QUrl("https://home.example/")},
    };
    for (const FeedCase& c : cases) {
        fetcher->answers[address.toString()] = feed(c.items, channel);
        // The system version is fixed when a checker is built, so each case needs its own.
        AppUpdateChecker checker({fetcher, {}, {}, {}, {}, {}, {}, c.system});
        const std::atomic<bool> cancelled = false;
        // The application's version stays "1" throughout while the build varies, so the outcomes
        // can come from the build alone.
        const AppUpdateResult result = checker.checkAppcast(application("a.desktop", "org.example.A", "1", c.build), address, cancelled);
        // Between 2.0 and 2.0.0, which are equal, the first in the feed is chosen. A single 2.0b1
        // beside 2.0 leaves the feed without a reliable newest release, so the answer is unknown
        // and 2.0 isn't offered.
        EXPECT_EQ(result.status, c.expected) << c.name << ": " << result.status.detail().toStdString();
        // The page is the chosen release's link, or the channel's link when the release has none
        // or no release could be chosen. Build 130 gets the page of 120, the newest release
        // listed.
        EXPECT_EQ(result.page, c.page) << c.name;
        EXPECT_EQ(result.source.label(), "Update feed (updates.example.org)") << c.name;
    }
    const std::atomic<bool> running = false;
    AppUpdateChecker checker({fetcher, {}, {}, {}, {}, {}, {}, "14.5.0"});
    const InstalledApplication app = application("a.desktop", "org.example.A", "1");
    // A body one byte over the limit, XML that ends too early and a refused fetch all lead to the
    // same status. There is no page either, since no channel link could be read.
    for (const auto& answer : {std::expected<QByteArray, AppUpdateFetchError>(QByteArray(AppUpdateFetcher::feedLimit + 1, ' ')),
                               std::expected<QByteArray, AppUpdateFetchError>(QByteArray("<rss><channel>")),
                               std::expected<QByteArray, AppUpdateFetchError>(std::unexpected(
                                   AppUpdateFetchError{AppUpdateFetchError::Kind::insecure, {}}))}) {
        fetcher->answers[address.toString()] = answer;
        const AppUpdateResult result = checker.checkAppcast(app, address, running);
        EXPECT_EQ(result.status, AppUpdateStatus::unknown("The update feed couldn't be read."));
        EXPECT_EQ(result.page, std::nullopt);
    }
    // The earlier requests have to be forgotten first, or the check for an empty list would fail
    // on them.
    fetcher->asked.clear();
    const std::atomic<bool> cancelled = true;
    EXPECT_EQ(checker.checkAppcast(app, address, cancelled).status, AppUpdateStatus::unknown("The check was cancelled."));
    EXPECT_TRUE(fetcher->asked.isEmpty());
}

TEST(AppUpdateRoutesTest, StoreLookupComparesTheStoresVersion) {
    auto fetcher = std::make_shared<CannedFetcher>();
    AppUpdateChecker checker({fetcher, {}, {}, {}, "store.example", {}, "us", "14.5.0"});
    const std::atomic<bool> running = false;
    // Files the reply under the address the checker builds for this application, so the lookup
    // finds it whatever the query contains. The checker is reused, and each call overwrites the
    // previous reply.
    const auto lookup = [&](const QString& installed, const QByteArray& reply) {
        const InstalledApplication app = application("a.desktop", "com.Example.App", installed);
        fetcher->answers[checker.storeRequest(app).toString()] = reply;
        return checker.checkStore(app, running);
    };
    const InstalledApplication app = application("a.desktop", "com.Example.App", "2.0");
    const QUrlQuery query(checker.storeRequest(app));
    // The country comes from the region given to the checker. The bundle ID keeps its capitals in
    // the query, which matters because results are matched with case.
    EXPECT_EQ(query.queryItems().last(), (QPair<QString, QString>{"country", "us"}));
    EXPECT_EQ(query.queryItemValue("bundleId"), "com.Example.App");
    EXPECT_EQ(checker.storeRequest(app).path(), "/lookup");

    const auto reply = [](const QJsonArray& results) { return QJsonDocument(QJsonObject{{"results", results}}).toJson(); };
    const QJsonObject store21{{"bundleId", "com.Example.App"}, {"version", "2.1"}, {"trackViewUrl", "https://store.example/app"}};
    // Each variant copies store21 and changes one field, so a different outcome can be traced to
    // that field. The copies are independent of store21.
    QJsonObject needs = store21;
    needs["minimumOsVersion"] = "15.0";
    QJsonObject same = store21;
    same["minimumOsVersion"] = "14.5";
    QJsonObject plainPage = store21;
    plainPage["trackViewUrl"] = "http://store.example/app";
    // Two kinds of failure are kept apart: a readable reply without a suitable app, and a reply
    // that is too large, isn't JSON or doesn't have the expected shape.
    const QString noMatch = "The App Store lists no matching app in your region.";
    const QString incomplete = "The App Store lookup couldn't be completed.";
    struct Case {
        QString installed;
        QByteArray reply;
        AppUpdateStatus expected;
        std::optional<QUrl> page;
    };
    // com.example.app doesn't match com.Example.App. The first result with the right ID settles
    // the lookup: without a version it gives no match, although a complete store21 follows. A
    // result with no ID is skipped instead, and store21 is used. Installed 2.1.0 equals 2.1, and
    // 3.0 is ahead of it, so both are up to date. "2.0 (45)" isn't a plain number and gives
    // unknown, but the store page is still known.
    const QList<Case> cases = {
        {"2.0", reply({}), AppUpdateStatus::unknown(noMatch), std::nullopt},
        {"2.0", reply({QJsonObject{{"bundleId", "com.example.app"}, {"version", "9"}}}), AppUpdateStatus::unknown(noMatch), std::nullopt},
        {"2.0", reply({QJsonObject{{"bundleId", "com.Example.App"}}, store21}), AppUpdateStatus::unknown(noMatch), std::nullopt},
        {"2.0", reply({QJsonObject{{"version", "9"}}, store21}), AppUpdateStatus::available("2.1"), QUrl("https://store.example/app")},
        {"2.0", reply({needs}), AppUpdateStatus::needsNewerSystem("2.1", "15.0"), QUrl("https://store.example/app")},
        {"2.0", reply({same}), AppUpdateStatus::available("2.1"), QUrl("https://store.example/app")},
        {"2.1.0", reply({store21}), AppUpdateStatus::upToDate(), QUrl("https://store.example/app")},
        {"3.0", reply({store21}), AppUpdateStatus::upToDate(), QUrl("https://store.example/app")},
        {"2.0 (45)", reply({store21}),
         AppUpdateStatus::unknown("The installed version and the App Store version can't be compared reliably."),
         QUrl("https://store.example/app")},
        {"2.0", reply({plainPage}), AppUpdateStatus::available("2.1"), std::nullopt},
        {"2.0", QByteArray(AppUpdateChecker::storeLimit + 1, ' '), AppUpdateStatus::unknown(incomplete), std::nullopt},
        {"2.0", "[]", AppUpdateStatus::unknown(incomplete), std::nullopt},
        {"2.0", R"({"results":[1]})", AppUpdateStatus::unknown(incomplete), std::nullopt},
        {"2.0", "not json", AppUpdateStatus::unknown(incomplete), std::nullopt},
    };
    for (const Case& c : cases) {
        const AppUpdateResult result = lookup(c.installed, c.reply);
        // Just the start of the reply is printed, because one of them is larger than storeLimit.
        EXPECT_EQ(result.status, c.expected) << c.installed.toStdString() << " " << c.reply.left(80).toStdString();
        // A plain http page is dropped without changing the status: the update is still reported,
        // with no page to open.
        EXPECT_EQ(result.page, c.page) << c.reply.left(80).toStdString();
        EXPECT_EQ(result.source.kind, AppUpdateSource::Kind::appStore);
    }
}

// Token, version and artifacts are written last and replace the same keys in extra.
QJsonObject cask(const QString& token, const QString& version, const QJsonArray& artifacts, const QJsonObject& extra = {}) {
    QJsonObject made = extra;
    made["token"] = token;
    made["version"] = version;
    made["artifacts"] = artifacts;
    return made;
}

TEST(CaskCatalogTest, IndexesWhatEachCaskInstallsAndRemoves) {
    // A removal entry that names files by bundle ID. Casks carrying it are indexed, while
    // "nothing-to-remove" differs by lacking it and is left out.
    const QJsonObject zap{{"zap", QJsonArray{"~/Library/Preferences/com.example.app.plist"}}};
    // A target may stand inside the app list, after the source name, or beside the "app" key; both
    // forms are covered. The last two objects are malformed and must be skipped without losing the
    // casks before them.
    const QJsonArray casks{
        cask("target", "1", {QJsonObject{{"app", QJsonArray{"Source.app", QJsonObject{{"target", "Renamed.app"}}}}}, zap}),
        cask("own-target", "1", {QJsonObject{{"app", QJsonArray{"Only.app"}}, {"target", "Tools/Moved.app"}}, zap}),
        cask("two", "1", {QJsonObject{{"app", QJsonArray{"One.app", "Tools/Two.app", "One.app", "readme.txt"}}}, zap}),
        cask("nothing-to-remove", "1", {QJsonObject{{"app", QJsonArray{"Bare.app"}}}}),
        cask("word-minimum", "1", {QJsonObject{{"app", QJsonArray{"Word.app"}}}, zap},
             {{"depends_on", QJsonObject{{"macos", QJsonObject{{">=", QJsonArray{"ventura"}}}}}}, {"homepage", "https://w.example/"}}),
        cask("minimum", "1", {QJsonObject{{"app", QJsonArray{"Min.app"}}}, zap},
             {{"depends_on", QJsonObject{{"macos", QJsonObject{{">=", QJsonArray{"13.0", "14"}}}}}}, {"homepage", "http://m.example/"}}),
        QJsonObject{{"token", 5}},
        QJsonObject{},
    };
    const auto index = CaskCatalog::index(QJsonDocument(casks).toJson());
    ASSERT_TRUE(index);
    // Keys are lower-case file names without their folder, so Tools/Moved.app is found as
    // moved.app. A renamed app is filed under its target and no longer under its source name.
    EXPECT_EQ(index->value("renamed.app").first().token, "target");
    EXPECT_FALSE(index->contains("source.app"));
    EXPECT_EQ(index->value("moved.app").first().token, "own-target");
    // One.app is listed twice in its cask but is filed once under its key; otherwise the cask
    // would look like two rival matches. Its appNames list keeps the repeat.
    EXPECT_EQ(index->value("one.app").size(), 1);
    EXPECT_EQ(index->value("one.app").first().appNames, (QStringList{"one.app", "two.app", "one.app"}));
    EXPECT_TRUE(index->contains("two.app"));
    EXPECT_FALSE(index->contains("readme.txt"));
    EXPECT_FALSE(index->contains("bare.app"));
    // A minimum given as a word yields no minimum instead of dropping the cask. When several are
    // listed the first is taken, here 13.0 and not 14.
    EXPECT_EQ(index->value("word.app").first().minimumSystem, std::nullopt);
    EXPECT_EQ(index->value("word.app").first().homepage, QUrl("https://w.example/"));
    EXPECT_EQ(index->value("min.app").first().minimumSystem, "13.0");
    EXPECT_EQ(index->value("min.app").first().homepage, std::nullopt);

    // An empty list, or one without a usable cask, is a failure and not an empty index. That way a
    // bad download can't pass for a catalogue that simply lacks the app.
    for (const QByteArray& bad : {QByteArray("[]"), QByteArray("{}"), QByteArray("nope"), QByteArray("[1]")})
        EXPECT_FALSE(CaskCatalog::index(bad)) << bad.toStdString();

    QStringList many;
    QJsonArray strings;
    for (int i = 0; i < 500; ++i)
        strings << QStringLiteral("s%1").arg(i);
    // Strings are gathered from nested values, and the list stops at 400 however many there are:
    // 500 go in here.
    CaskCatalog::collectStrings(QJsonObject{{"a", strings}, {"b", QJsonArray{1, true, QJsonValue()}}}, many);
    EXPECT_EQ(many.size(), 400);

    const QStringList texts{"com.example.app.agent", "/Prefs/com.example.app.plist"};
    // The ID must stand as a whole name, compared without case. A dot or slash may border it, so
    // com.example.app.agent counts, but a letter, digit, hyphen or underscore next to it makes it
    // a different name.
    EXPECT_TRUE(CaskCatalog::mentionsBundleID("com.example.app", {texts[0]}));
    EXPECT_TRUE(CaskCatalog::mentionsBundleID("COM.Example.App", {texts[1]}));
    for (const char* near : {"com.example.app2", "com.example.app-agent", "com.example.app_x", "xcom.example.app"})
        EXPECT_FALSE(CaskCatalog::mentionsBundleID("com.example.app", {near})) << near;
    // The first occurrence fails because of the 2 after it, so the search has to go on to the
    // second.
    EXPECT_TRUE(CaskCatalog::mentionsBundleID("com.example.app", {"com.example.app2 com.example.app"}));
    // An ID without a dot is refused even on an exact match, as a single word could turn up in
    // unrelated paths.
    EXPECT_FALSE(CaskCatalog::mentionsBundleID("nodot", {"nodot"}));

    // The first non-empty piece between commas is the version: ",,7.0,1" gives 7.0. "latest" and
    // empty text give none.
    const auto version = [](const QString& text) { return CaskEntry{"t", text, {}, {}, {}, {}}.comparableVersion(); };
    EXPECT_EQ(version("1.2.3,456"), "1.2.3");
    EXPECT_EQ(version(",,7.0,1"), "7.0");
    EXPECT_EQ(version("latest"), std::nullopt);
    EXPECT_EQ(version(""), std::nullopt);
}

TEST(AppUpdateRoutesTest, CatalogCheckDecidesEachCandidateFromItsOneCask) {
    // The same ID is used in all these casks and applications, so the file name alone separates
    // the candidates.
    const QJsonObject zap{{"zap", QJsonArray{"com.example.app"}}};
    const auto app = [&](const QString& token, const QString& file, const QString& version, const QJsonObject& extra = {}) {
        return cask(token, version, {QJsonObject{{"app", QJsonArray{file}}}, zap}, extra);
    };
    // plain and plain@beta install the same file, yet the results below come from plain alone. The
    // twins have no such mark in their tokens, so neither can be preferred and the match stays
    // ambiguous.
    const QJsonArray casks{
        app("plain", "Plain.app", "1.2.3,99", {{"homepage", "https://plain.example/"}}),
        app("plain@beta", "Plain.app", "2.0"),
        app("twin-a", "Twin.app", "1"),
        app("twin-b", "Twin.app", "1"),
        app("rolling", "Rolling.app", "latest", {{"homepage", "https://rolling.example/"}}),
        app("modern", "Modern.app", "2.0", {{"depends_on", QJsonObject{{"macos", QJsonObject{{">=", QJsonArray{"15"}}}}}}}),
        app("ten", "Ten.app", "10.0"),
        app("year", "Year.app", "2024.1"),
    };
    auto fetcher = std::make_shared<CannedFetcher>();
    const QUrl address = CaskCatalog::url("catalog.example");
    EXPECT_EQ(address.toString(), "https://catalog.example/api/cask.json");
    fetcher->answers[address.toString()] = QJsonDocument(casks).toJson();
    const std::atomic<bool> running = false;
    // Builds a checker for each call because the system version varies. The fetcher is shared, so
    // an answer replaced later in the test reaches the next call.
    const auto check = [&](const QString& system, const QList<InstalledApplication>& apps) {
        AppUpdateChecker checker({fetcher, {}, {}, {}, {}, "catalog.example", {}, system});
        return checker.checkCatalog(apps, running);
    };
    const QString id = "com.example.app";
    const QList<InstalledApplication> apps = {
        application("Plain.app", id, "1.2.3"),   application("Plain.app", id, "1.2.2"),
        application("Twin.app", id, "1"),        application("Rolling.app", id, "1"),
        application("Modern.app", id, "1.0"),    application("Ten.app", id, "1.0"),
        application("Year.app", id, "5.0"),      application("Unknown.app", id, "1"),
    };
    const QList<AppUpdateResult> results = check("14.5.0", apps);
    ASSERT_EQ(results.size(), apps.size());
    const QString scale = "The installed version and the catalog's version can't be compared reliably.";
    // Matched to apps by position. "1.2.3,99" is compared as 1.2.3, so 1.2.3 is up to date and
    // 1.2.2 is behind. 10.0 against 1.0 and 2024.1 against 5.0 could be ordered, but their leading
    // numbers are on different scales, so no update is claimed.
    const QList<AppUpdateStatus> expected = {
        AppUpdateStatus::upToDate(),
        AppUpdateStatus::available("1.2.3"),
        AppUpdateStatus::unknown("Several Homebrew catalog entries match this app, so TALVORN didn't pick one."),
        AppUpdateStatus::unknown("The Homebrew catalog doesn't list a version for this app."),
        AppUpdateStatus::needsNewerSystem("2.0", "15"),
        AppUpdateStatus::unknown(scale),
        AppUpdateStatus::unknown(scale),
        AppUpdateStatus::noSource(
            "The app declares no update feed, has no App Store receipt, and has no exact match in the Homebrew catalog."),
    };
    for (qsizetype i = 0; i < apps.size(); ++i) {
        EXPECT_EQ(results[i].appID, apps[i].id());
        EXPECT_EQ(results[i].status, expected[i]) << i << ": " << results[i].status.detail().toStdString();
    }
    // A cask without a comparable version still supplies its homepage. An ambiguous match supplies
    // none, since no cask was picked.
    EXPECT_EQ(results[0].page, QUrl("https://plain.example/"));
    EXPECT_EQ(results[3].page, QUrl("https://rolling.example/"));
    EXPECT_EQ(results[2].page, std::nullopt);
    EXPECT_EQ(results[0].source.label(), "Homebrew catalog (catalog.example)");
    // With no match the source is none, not the catalogue.
    EXPECT_EQ(results[7].source.kind, AppUpdateSource::Kind::none);
    // The same application and cask as before: a minimum of 15 is met by 15.0.0, so the answer
    // turns from needing a newer system into an available update.
    EXPECT_EQ(check("15.0.0", {apps[4]}).first().status, AppUpdateStatus::available("2.0"));

    // The catalogue as a whole failing gives every candidate the same answer, in order.
    for (const auto& [answer, text] :
         {std::pair{std::expected<QByteArray, AppUpdateFetchError>(QByteArray("{}")), QString("The Homebrew catalog couldn't be read.")},
          std::pair{std::expected<QByteArray, AppUpdateFetchError>(QByteArray("not json")), QString("The Homebrew catalog couldn't be read.")},
          std::pair{std::expected<QByteArray, AppUpdateFetchError>(
                        std::unexpected(AppUpdateFetchError{AppUpdateFetchError::Kind::network, {}})),
                    QString("The Homebrew catalog couldn't be downloaded.")}}) {
        // "{}" is valid JSON but no catalogue, so it counts as unreadable like broken text, while
        // a fetch error is reported as a failed download.
        fetcher->answers[address.toString()] = answer;
        const QList<AppUpdateResult> failed = check("14.5.0", apps);
        ASSERT_EQ(failed.size(), apps.size());
        for (qsizetype i = 0; i < apps.size(); ++i) {
            EXPECT_EQ(failed[i].appID, apps[i].id());
            EXPECT_EQ(failed[i].status, AppUpdateStatus::unknown(text));
            // The source stays the catalogue even for Unknown.app. Without a readable catalogue it
            // can't be said that the app has no match there.
            EXPECT_EQ(failed[i].source.kind, AppUpdateSource::Kind::catalog);
        }
    }
    fetcher->asked.clear();
    const std::atomic<bool> cancelled = true;
    AppUpdateChecker checker({fetcher, {}, {}, {}, {}, "catalog.example", {}, "14.5.0"});
    // Cancellation is reported for the candidates as a status, so the list isn't empty and first()
    // is valid.
    EXPECT_EQ(checker.checkCatalog(apps, cancelled).first().status, AppUpdateStatus::unknown("The check was cancelled."));
    EXPECT_TRUE(fetcher->asked.isEmpty());
}

} // namespace
} // namespace talvorn
