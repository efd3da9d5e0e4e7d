/*
 * Checks how the captures library narrows, orders, pages and selects its items, without building
 * the page itself. The fixture supplies a real library of 60 captures, and each check sets fields
 * on a CaptureLibraryBrowsing and asks it for the visible items. Dates and sizes are replaced on
 * the way in so that order and ties are known, while notes, tags and collections still come from
 * the library's records. The last tests need no folder and call the footer, drop and filter title
 * rules directly.
 */
#include "TALVORN/capture/page/CaptureLibraryBrowsing.h"
#include "tests/capture/page/CaptureFixtureFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Reduces items to names without folder or extension, in the order given, so one comparison covers
// both content and order.
QStringList names(const QList<CaptureItem>& items) {
    QStringList out;
    for (const CaptureItem& item : items)
        out.append(QFileInfo(item.path).completeBaseName());
    return out;
}

// The fixture's captures with dates and sizes of our choosing: one minute apart, Shot 01 newest, with
// Shot 10 and Shot 11 taken at the same moment and Clip 05 and Clip 06 of the same size.
QList<CaptureItem> stamped(const QList<CaptureItem>& listed) {
    QList<CaptureItem> items;
    const QDateTime base(QDate(2026, 6, 1), QTime(12, 0));
    // Each item is a copy, so the library's own list keeps its real dates and sizes.
    for (CaptureItem item : listed) {
        const QString name = QFileInfo(item.path).completeBaseName();
        const int number = name.right(2).toInt();
        // Numbers the shots 1 to 40 and the clips 41 to 60, so Clip 05 becomes 45 and Clip 20
        // becomes 60, the oldest and largest of all.
        const int order = name.startsWith(QStringLiteral("Shot")) ? number : 40 + number;
        // Shot 11 borrows the 10 of Shot 10, which puts both at 11:50.
        item.date = base.addSecs(-60 * (name == QStringLiteral("Shot 11") ? 10 : order));
        // Clip 06 would get 5,046 bytes; it is given the 5,045 of Clip 05 instead.
        item.bytes = name == QStringLiteral("Clip 06") ? 5000 + 45 : 5000 + order;
        items.append(item);
    }
    return items;
}

class CaptureLibraryBrowsingTest : public ::testing::Test {
protected:
    // The listing arrives some time after it is asked for, so no test starts until all the files
    // are in the library.
    void SetUp() override { ASSERT_TRUE(fixture.list()); }
    // Stamps the items afresh on each call, from the library's current list, so a test can change
    // the state and ask again.
    QList<CaptureItem> visible(const CaptureLibraryBrowsing& state) {
        return state.visibleItems(fixture.coordinator->library(), stamped(fixture.coordinator->library().items()));
    }
    CaptureFixtureFolder fixture;
};

TEST_F(CaptureLibraryBrowsingTest, EachFilterScopeCollectionAndSearchKeepsTheCapturesItNames) {
    struct Case {
        const char* what;
        std::function<void(CaptureLibraryBrowsing&)> set;
        qsizetype count;
        QStringList some;
    };
    // The count covers the whole result, and the names are a sample that must be in it. Search
    // words are matched separately, but all in the same capture: "cafe" is in Shot 01 and "beach"
    // in Shot 02, so together they find nothing. "shot 1" finds 01, 10 to 19, 21 and 31, which
    // makes 13.
    const QList<Case> cases{
        {"everything", [](CaptureLibraryBrowsing&) {}, 60, {}},
        {"screenshots", [](CaptureLibraryBrowsing& s) { s.filter = CaptureLibraryFilter::images; }, 40, {}},
        {"videos", [](CaptureLibraryBrowsing& s) { s.filter = CaptureLibraryFilter::videos; }, 20, {}},
        {"favorites", [](CaptureLibraryBrowsing& s) { s.only = CaptureLibraryScope::favorites; }, 2, {"Shot 01", "Clip 01"}},
        {"notes, not white space", [](CaptureLibraryBrowsing& s) { s.only = CaptureLibraryScope::notes; }, 1, {"Shot 01"}},
        {"reminders", [](CaptureLibraryBrowsing& s) { s.only = CaptureLibraryScope::reminders; }, 1, {"Shot 03"}},
        {"videos that are favorites",
         [](CaptureLibraryBrowsing& s) {
             // Filter and scope both apply: of the two favorites, Shot 01 is a picture and drops
             // out.
             s.filter = CaptureLibraryFilter::videos;
             s.only = CaptureLibraryScope::favorites;
         },
         1, {"Clip 01"}},
        {"collection, letter case exact", [](CaptureLibraryBrowsing& s) { s.collection = QStringLiteral("Trips"); }, 2, {"Shot 01", "Clip 01"}},
        {"the other collection", [](CaptureLibraryBrowsing& s) { s.collection = QStringLiteral("trips"); }, 1, {"Shot 02"}},
        {"a word without its accent", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("cafe"); }, 1, {"Shot 01"}},
        {"two words, any case", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("MEETING  Café"); }, 1, {"Shot 01"}},
        {"two words that never meet", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("cafe beach"); }, 0, {}},
        {"a tag", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("beach"); }, 1, {"Shot 02"}},
        {"text read from a recording", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("quarterly"); }, 1, {"Clip 01"}},
        {"the address it came from", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("example.org"); }, 1, {"Shot 05"}},
        {"spaces only", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("   "); }, 60, {}},
        {"words of the name", [](CaptureLibraryBrowsing& s) { s.query = QStringLiteral("shot 1"); }, 13, {"Shot 01", "Shot 19", "Shot 31"}},
        {"search within a collection",
         [](CaptureLibraryBrowsing& s) {
             // "Trips" holds Shot 01 and Clip 01, and the word leaves the clip.
             s.collection = QStringLiteral("Trips");
             s.query = QStringLiteral("quarterly");
         },
         1, {"Clip 01"}},
    };
    for (const Case& c : cases) {
        // A new state for each case, so that no filter carries over from the one before.
        CaptureLibraryBrowsing state;
        c.set(state);
        const QStringList shown = names(visible(state));
        EXPECT_EQ(shown.size(), c.count) << c.what;
        for (const QString& name : c.some)
            EXPECT_TRUE(shown.contains(name)) << c.what << ": " << name.toStdString();
    }
}

TEST_F(CaptureLibraryBrowsingTest, TheFourOrdersBreakTiesByName) {
    CaptureLibraryBrowsing state;
    state.sort = CaptureLibrarySort::newest;
    QStringList order = names(visible(state));
    // One minute lies between neighbors, so the newest come in the order of their numbers.
    EXPECT_EQ(order.mid(0, 3), (QStringList{"Shot 01", "Shot 02", "Shot 03"}));
    // Shot 10 and Shot 11 share their date.
    EXPECT_EQ(order.mid(9, 2), (QStringList{"Shot 10", "Shot 11"}));
    // Number 60 in the stamped order, taken at 11:00, an hour before the base time.
    EXPECT_EQ(order.last(), QStringLiteral("Clip 20"));

    state.sort = CaptureLibrarySort::oldest;
    order = names(visible(state));
    EXPECT_EQ(order.first(), QStringLiteral("Clip 20"));
    // The tie is still in rising name order: turning the dates around must not turn the names
    // around as well, so this order is not simply the newest one reversed.
    EXPECT_EQ(order.mid(order.indexOf(QStringLiteral("Shot 10")), 2), (QStringList{"Shot 10", "Shot 11"}));

    state.sort = CaptureLibrarySort::name;
    order = names(visible(state));
    // Pictures and recordings are mixed by name alone, and "Clip" comes before "Shot".
    EXPECT_EQ(order.first(), QStringLiteral("Clip 01"));
    EXPECT_EQ(order.last(), QStringLiteral("Shot 40"));

    state.sort = CaptureLibrarySort::size;
    order = names(visible(state));
    // Largest first: Clip 20 has 5,060 bytes.
    EXPECT_EQ(order.first(), QStringLiteral("Clip 20"));
    // Clip 05 and Clip 06 are as large as each other.
    EXPECT_EQ(order.mid(order.indexOf(QStringLiteral("Clip 05")), 2), (QStringList{"Clip 05", "Clip 06"}));
}

TEST_F(CaptureLibraryBrowsingTest, PagingShowsFortyEightMoreAtATimeAndFiltersKeepTheCount) {
    CaptureLibraryBrowsing state;
    // All 60 matches; visibleItems does not page, and laidOut then takes the part to show.
    const QList<CaptureItem> all = visible(state);
    EXPECT_EQ(state.laidOut(all).size(), 48);
    state.showMore();
    // The count grows by a full 48 even though there are 60 captures, and laidOut stops at the end
    // of the list.
    EXPECT_EQ(state.shown, 96);
    EXPECT_EQ(state.laidOut(all).size(), 60);
    state.filter = CaptureLibraryFilter::videos;
    // Neither setting a filter nor clearing the filters takes the user back to the first 48.
    state.resetFilters();
    EXPECT_EQ(state.shown, 96);
}

TEST_F(CaptureLibraryBrowsingTest, TheSelectionSurvivesFiltersAndLosesWhatLeftTheFolder) {
    CaptureLibraryBrowsing state;
    const QString shot = fixture.path(QStringLiteral("Shot 01.png"));
    const QString clip = fixture.path(QStringLiteral("Clip 01.mp4"));
    // The second argument says whether to keep the rest of the selection. With true the path is
    // added, or taken out if it was already in; with false it becomes the whole selection.
    state.select(shot, false);
    state.select(clip, true);
    EXPECT_EQ(state.selected.size(), 2);
    state.select(clip, true);
    EXPECT_EQ(state.selected, QSet<QString>{shot});
    state.filter = CaptureLibraryFilter::videos;
    // The selected items are looked up in the library rather than in the filtered list, so a
    // picture hidden by the video filter still counts as selected.
    EXPECT_EQ(names(state.selectedItems(fixture.coordinator->library())), QStringList{"Shot 01"});
    state.select(clip, false);
    EXPECT_EQ(state.selected, QSet<QString>{clip});

    // Gone.png was never written to the folder, so it stands for a capture deleted while selected.
    state.selected = {shot, clip, fixture.path(QStringLiteral("Gone.png"))};
    state.prune(fixture.coordinator->library().items());
    EXPECT_EQ(state.selected, (QSet<QString>{shot, clip}));
}

TEST_F(CaptureLibraryBrowsingTest, ScopeChipsTurnOffWhenChosenAgainAndReplaceEachOther) {
    CaptureLibraryBrowsing state;
    state.toggleScope(CaptureLibraryScope::favorites);
    EXPECT_EQ(state.only, CaptureLibraryScope::favorites);
    state.toggleScope(CaptureLibraryScope::notes);
    EXPECT_EQ(state.only, CaptureLibraryScope::notes);
    // Choosing the active scope again leaves none set, which is the state that shows everything.
    state.toggleScope(CaptureLibraryScope::notes);
    EXPECT_FALSE(state.only);
}

TEST(CaptureLibraryBrowsingRulesTest, TheFooterCountsEveryMatchWithItsPluralAndSize) {
    // Only the size differs between items, since the footer is made from the count and the sum of
    // the bytes.
    auto item = [](qint64 bytes) { return CaptureItem{QStringLiteral("/x.png"), CaptureItem::Kind::image, {}, bytes, {}}; };
    EXPECT_EQ(CaptureLibraryBrowsing::footerText({item(1500)}), QStringLiteral("1 capture · 1.5 kB · Double-click to open"));
    // 100 items of 2,000,000 bytes are 200,000,000, shown as 200.0 MB because units step by 1,000.
    // A hundred is also more than the 48 first laid out, so the footer must count the full list it
    // is given.
    QList<CaptureItem> many(100, item(2'000'000));
    EXPECT_EQ(CaptureLibraryBrowsing::footerText(many), QStringLiteral("100 captures · 200.0 MB · Double-click to open"));
}

TEST(CaptureLibraryBrowsingRulesTest, DropsKeepLocalPicturesAndRecordingsByExtensionInAnyCase) {
    const QList<QUrl> dropped{QUrl::fromLocalFile(QStringLiteral("/a/notes.txt")), QUrl::fromLocalFile(QStringLiteral("/a/Shot.PNG")),
                              QUrl(QStringLiteral("https://example.org/b.png")), QUrl::fromLocalFile(QStringLiteral("/a/clip.Mov"))};
    // The web address is dropped although it ends in .png, and the kept paths stay in the order
    // they were dropped, with their letter case unchanged.
    EXPECT_EQ(CaptureLibraryBrowsing::keptDrops(dropped), (QStringList{"/a/Shot.PNG", "/a/clip.Mov"}));
    EXPECT_TRUE(CaptureLibraryBrowsing::keptDrops({QUrl::fromLocalFile(QStringLiteral("/a/notes.txt"))}).isEmpty());
}

TEST(CaptureLibraryBrowsingRulesTest, AFilterIsMadeOnlyFromItsExactTitle) {
    EXPECT_EQ(captureLibraryFilter(QStringLiteral("Screenshots")), CaptureLibraryFilter::images);
    EXPECT_EQ(captureLibraryFilter(QStringLiteral("Videos")), CaptureLibraryFilter::videos);
    // Lower case is a different title, and neither it nor a null string falls back to a default
    // filter.
    EXPECT_FALSE(captureLibraryFilter(QStringLiteral("videos")));
    EXPECT_FALSE(captureLibraryFilter(QString()));
}

} // namespace
} // namespace talvorn
