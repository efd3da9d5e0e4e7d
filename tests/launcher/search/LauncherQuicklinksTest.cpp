/*
 * Tests the rows built from typed text: a quicklink when the text starts with a known keyword, and
 * the general web search. Most checks look at the finished address, which address() takes from the
 * row's copy action, to see that the query was percent-encoded into the template.
 */
#include "TALVORN/launcher/search/LauncherQuicklinks.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

QString address(const std::optional<LauncherResult>& row) {
    if (!row || row->actions.isEmpty())
        return {};
    // The copy action has to be the last one, as std::get throws on any other kind. A missing row
    // gives an empty string instead.
    return std::get<LauncherAction::Copy>(row->actions.back().value).text;
}

TEST(LauncherQuicklinksTest, QuicklinkRows) {
    const QList<LauncherQuicklink>& defaults = LauncherQuicklink::defaults();
    const std::optional<LauncherResult> cats = quicklinkRow("G cats", defaults);
    ASSERT_TRUE(cats);
    EXPECT_EQ(cats->title, "Google: cats");
    EXPECT_TRUE(address(cats).endsWith("/search?q=cats"));
    EXPECT_EQ(cats->id, "link." + defaults.front().id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(cats->score, 900);
    EXPECT_EQ(cats->kind, "Quicklink");
    EXPECT_EQ(cats->subtitle, "www.google.com");
    EXPECT_EQ(cats->actions.front(), (LauncherAction{LauncherAction::Open{QUrl(address(cats))}}));

    // Left as it is, the & would end the search parameter and cut the query down to "a".
    EXPECT_TRUE(address(quicklinkRow("yt a&b", defaults)).endsWith("search_query=a%26b"));
    EXPECT_TRUE(address(quicklinkRow("g 1+1=2?", defaults)).endsWith("q=1%2B1%3D2%3F"));
    EXPECT_TRUE(address(quicklinkRow("g a#b", defaults)).endsWith("q=a%23b"));
    EXPECT_FALSE(quicklinkRow("g", defaults));
    EXPECT_FALSE(quicklinkRow("zz cats", defaults));
    // Only the first space parts keyword and query. The second belongs to the query " x", which
    // explains the two spaces in the title and the %20 in the address.
    const std::optional<LauncherResult> spaced = quicklinkRow("gh  x", defaults);
    EXPECT_EQ(spaced->title, "GitHub:  x");
    EXPECT_TRUE(address(spaced).endsWith("q=%20x"));

    // The keywords "g" and "G" are equal without regard to case, and the earlier entry wins. The
    // maps address has no host to show as a subtitle, and the last template leaves just the typed
    // word, which gives no row.
    const QList<LauncherQuicklink> mine{{QUuid::createUuid(), "First", "g", "https://first.example/?q={query}"},
                                        {QUuid::createUuid(), "Second", "G", "https://second.example/?q={query}"},
                                        {QUuid::createUuid(), "Maps", "maps", "maps://?q={query}"},
                                        {QUuid::createUuid(), "Broken", "bad", "{query}"}};
    EXPECT_EQ(quicklinkRow("g x", mine)->title, "First: x");
    const std::optional<LauncherResult> coffee = quicklinkRow("maps coffee", mine);
    ASSERT_TRUE(coffee);
    EXPECT_FALSE(coffee->subtitle);
    EXPECT_FALSE(quicklinkRow("bad thing", mine));
}

TEST(LauncherQuicklinksTest, WebSearchRow) {
    const std::optional<LauncherResult> row = webSearchRow("a b", "https://search.example/?q={query}");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, "web");
    EXPECT_EQ(row->title, "Search the web for \u201Ca b\u201D");
    EXPECT_EQ(address(row), "https://search.example/?q=a%20b");
    EXPECT_EQ(row->section, LauncherSection::web);
    EXPECT_EQ(row->kind, "Web");
    // A quicklink scores 900 against 0 here.
    EXPECT_EQ(row->score, 0);
    EXPECT_FALSE(webSearchRow("x", "not a url {query}"));
}

} // namespace
} // namespace talvorn
