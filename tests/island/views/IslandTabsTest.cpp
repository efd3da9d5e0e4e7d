/*
 * Covers the pages inside the open island: media buttons, status card, quick row, clipboard, Now
 * and calendar. The widgets get their data through setters or source functions and report clicks
 * through callbacks, which the tests collect in local lists and counters. A click asks for
 * something, and what is shown follows the next state that is handed in. Much of the wording and
 * sizing comes from static functions that are checked with tables and no widget. Where a timer or
 * a posted layout is involved, the tests wait for the result.
 */
#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandCalendarTab.h"
#include "TALVORN/island/views/IslandEmptyCard.h"
#include "TALVORN/island/views/IslandClipboardTab.h"
#include "TALVORN/island/views/IslandMediaCard.h"
#include "TALVORN/island/views/IslandNowTab.h"
#include "TALVORN/island/views/IslandOpenView.h"
#include "TALVORN/island/views/IslandQuickRow.h"
#include "TALVORN/island/views/IslandStatusCard.h"
#include "TALVORN/kit/KitSwitch.h"
#include "platform/testing/FakeCalendarStore.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A page of the open island on the island's black, as its window shows it.
void shoot(QWidget& page, QSize size, const QString& name) {
    QWidget island;
    // Leaves 26 on the left and right, 8 above and 20 below the page.
    island.resize(size + QSize(52, 28));
    island.setAutoFillBackground(true);
    QPalette palette = island.palette();
    palette.setColor(QPalette::Window, Qt::black);
    island.setPalette(palette);
    page.setParent(&island);
    page.setGeometry(QRect(QPoint(26, 8), size));
    page.show();
    island.show();
    // What the page lays out as it comes on screen is placed on the next turn of the event loop.
    QCoreApplication::sendPostedEvents();
    // deleteLater() takes effect in a running event loop, and a plain sendPostedEvents() passes
    // such deletions over. Asking for them by type clears replaced widgets out of the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing::writeShot(island, name);
    // The page belongs to the calling test; detached, it is not deleted along with the island.
    page.setParent(nullptr);
}

// Sends the enter or leave event straight to the widget, so hover effects can be checked without a
// pointer on the screen.
void hover(QWidget& widget, bool in) {
    if (in) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

TEST(IslandMediaButton, ShowsItsCommandCountsThePressBeforeActingAndKeepsItsTooltip) {
    std::vector<std::pair<IslandMediaCommand, qint64>> sent;
    // Stores the press count as it stands when the command arrives. The lambda names the card
    // while it is still being built, which works because it runs only on a later click.
    IslandMediaCard card([&](IslandMediaCommand command) {
        sent.push_back({command, card.button(command).presses()});
    });
    card.resize(300, 104);
    IslandMediaButton& play = card.button(IslandMediaCommand::playPause);
    EXPECT_FALSE(play.isVisible()) << "nothing playing: no buttons";
    // The last field says whether it is playing: false offers the play symbol, true the pause
    // symbol.
    card.setNowPlaying(IslandNowPlaying{QStringLiteral("Clair de lune"), QStringLiteral("Debussy"),
                                        QStringLiteral("Rhythmbox"), false});
    EXPECT_EQ(play.symbol(), QStringLiteral("play.fill"));
    card.setNowPlaying(IslandNowPlaying{QStringLiteral("Clair de lune"), QStringLiteral("Debussy"),
                                        QStringLiteral("Rhythmbox"), true});
    EXPECT_EQ(play.symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(play.toolTip(), QStringLiteral("Play or Pause")) << "whatever plays";
    EXPECT_EQ(card.button(IslandMediaCommand::previous).toolTip(), QStringLiteral("Previous Track"));
    EXPECT_EQ(card.button(IslandMediaCommand::next).symbol(), QStringLiteral("forward.fill"));

    play.click();
    play.click();
    card.button(IslandMediaCommand::next).click();
    // Counts belong to a single button, so next starts at 1 after two presses of play. A count
    // raised after the callback would give 0 and 1 for play instead.
    const std::vector<std::pair<IslandMediaCommand, qint64>> expected{
        {IslandMediaCommand::playPause, 1}, {IslandMediaCommand::playPause, 2}, {IslandMediaCommand::next, 1}};
    EXPECT_EQ(sent, expected) << "each click raised the count, then sent once";

    hover(play, true);
    // Rounded to two decimals, so a scale that is a hair off 1.08 still passes.
    EXPECT_DOUBLE_EQ(std::round(play.scale() * 100) / 100, 1.08);
    hover(play, false);
    shoot(card, QSize(300, 104), QStringLiteral("island-media-buttons"));
}

TEST(IslandStatusCard, DerivesEachRowFromWhatItIsGiven) {
    using Awake = IslandStatus::Awake;
    struct AwakeRow {
        Awake awake;
        const char* symbol;
        const char* value;
        bool on;
        bool enabled;
    };
    // The rows fit one rule: the switch is enabled when the first flag is set and either the count
    // is above zero or the third flag is set. So a running session can still be switched off when
    // the third flag is false, and with the first flag false the row shows On but is locked. The
    // count alone decides on or off.
    for (const AwakeRow& row : {AwakeRow{{true, 0, true, {}}, "moon", "Off", false, true},
                                AwakeRow{{true, 1, false, QStringLiteral("On")}, "moon.fill", "On", true, true},
                                AwakeRow{{true, 2, false, QStringLiteral("25m")}, "moon.fill", "25m", true, true},
                                AwakeRow{{true, 0, false, {}}, "moon", "Off", false, false},
                                AwakeRow{{false, 1, true, QStringLiteral("On")}, "moon.fill", "On", true, false}}) {
        const IslandSwitchRow::Look look = IslandSwitchRow::keepAwake(row.awake);
        EXPECT_EQ(look.symbol, QLatin1String(row.symbol));
        EXPECT_EQ(look.value, QLatin1String(row.value));
        EXPECT_EQ(look.isOn, row.on);
        EXPECT_EQ(look.enabled, row.enabled) << row.value;
    }
    struct MicRow {
        IslandStatus::Microphone microphone;
        const char* symbol;
        const char* value;
    };
    // An unknown mute state reads as On, the same as not muted, but the row cannot be toggled.
    for (const MicRow& row : {MicRow{{true, true}, "mic.slash.fill", "Muted"}, MicRow{{false, true}, "mic.fill", "On"},
                              MicRow{{std::nullopt, false}, "mic.fill", "On"}}) {
        const IslandSwitchRow::Look look = IslandSwitchRow::microphone(row.microphone);
        EXPECT_EQ(look.symbol, QLatin1String(row.symbol));
        EXPECT_EQ(look.value, QLatin1String(row.value));
        EXPECT_EQ(look.isOn, !row.microphone.muted.value_or(false));
        EXPECT_EQ(look.enabled, row.microphone.canToggleMute);
    }
    // Muted must stand out by colour as well as by symbol.
    EXPECT_NE(IslandSwitchRow::microphone({true, true}).tint, IslandSwitchRow::microphone({false, true}).tint);

    // The limits belong to the lower band: 0.6 still has the first colour, 0.61 to 0.85 share the
    // second and 0.86 has a third.
    const QColor white = IslandMeterRow::levelColor(0.6);
    const QColor orange = IslandMeterRow::levelColor(0.61);
    EXPECT_EQ(IslandMeterRow::levelColor(0.85), orange);
    EXPECT_NE(white, orange);
    EXPECT_NE(IslandMeterRow::levelColor(0.86), orange);
    struct Meter {
        double value;
        double width;
        const char* text;
    };
    // The bar is 64 wide and never narrower than 3: 0.5 gives 32, 0.005 would give 0.32 and
    // becomes 3, and 1.2 would give 76.8 and stops at 64. The text is rounded but not limited, so
    // 0.005 reads 1% and 1.2 reads 120%. Values that are not finite get a dash, with an empty bar
    // for NaN and a full one for infinity.
    for (const Meter& meter : {Meter{0.001, 3, "0%"}, Meter{0.005, 3, "1%"}, Meter{0.5, 32, "50%"},
                               Meter{1.2, 64, "120%"}, Meter{-0.2, 3, "-20%"}, Meter{std::nan(""), 3, "—"},
                               Meter{INFINITY, 64, "—"}}) {
        EXPECT_DOUBLE_EQ(IslandMeterRow::fillWidth(meter.value), meter.width) << meter.value;
        EXPECT_EQ(IslandMeterRow::percentText(meter.value), QString::fromUtf8(meter.text)) << meter.value;
    }
}

TEST(IslandStatusCard, ItsSwitchesAskAndShowOnlyWhatTheyAreGivenAndMetersComeWithTheirSample) {
    std::vector<bool> awakeAsks;
    int toggles = 0;
    // The first callback gets the wanted state, the second takes no argument and just means
    // toggle.
    IslandStatusCard card({[&](bool on) { awakeAsks.push_back(on); }, [&] { ++toggles; }});
    IslandStatus status;
    status.awake = {true, 0, true, {}};
    status.microphone = {false, true};
    card.setStatus(status);
    EXPECT_TRUE(card.cpuRow().isHidden());
    EXPECT_TRUE(card.memoryRow().isHidden()) << "no sample, no meters";

    // The click asks for on, but the status still has no session, so the switch must fall back to
    // off until a new status arrives.
    card.keepAwakeRow().toggle().click();
    EXPECT_EQ(awakeAsks, std::vector<bool>{true});
    EXPECT_FALSE(card.keepAwakeRow().toggle().isChecked()) << "the switch waits for the sessions to change";
    // No new status comes between the two clicks, so both start from the same shown state and
    // still have to count as two toggles.
    card.microphoneRow().toggle().click();
    card.microphoneRow().toggle().click();
    EXPECT_EQ(toggles, 2) << "two flips, two toggles, whatever each asked";

    status.awake = {true, 1, false, QStringLiteral("1h 05m")};
    status.microphone = {true, true};
    // The processor and memory values are separate optionals, and each one brings in its own row.
    status.cpu = 0.72;
    card.setStatus(status);
    EXPECT_TRUE(card.keepAwakeRow().toggle().isChecked());
    EXPECT_FALSE(card.microphoneRow().toggle().isChecked()) << "muted: the microphone is off";
    EXPECT_FALSE(card.cpuRow().isHidden());
    EXPECT_TRUE(card.memoryRow().isHidden()) << "a sample without memory has only the processor";
    status.memory = 0.41;
    card.setStatus(status);
    EXPECT_FALSE(card.memoryRow().isHidden());
    shoot(card, QSize(IslandStatusCard::width, card.sizeHint().height()), QStringLiteral("island-status-card"));
}

TEST(IslandQuickRow, EachButtonDoesItsOwnThingAndCopyTextWaitsForAReading) {
    QStringList done;
    // The callbacks are given in the order of the buttons, so a swapped pair would show in the
    // list compared below.
    IslandQuickRow row({[&] { done << QStringLiteral("screenshot"); }, [&] { done << QStringLiteral("record"); },
                        [&] { done << QStringLiteral("text"); }, [&] { done << QStringLiteral("shelf"); },
                        [&] { done << QStringLiteral("windows"); }});
    using B = IslandQuickRow::Button;
    for (B button : {B::screenshot, B::record, B::copyText, B::shelf, B::windows})
        row.button(button).click();
    EXPECT_EQ(done, (QStringList{"screenshot", "record", "text", "shelf", "windows"}));
    EXPECT_EQ(row.button(B::windows).symbol(), QStringLiteral("rectangle.split.2x1.fill"));

    row.setTextBusy(true);
    done.clear();
    row.resize(548, 50);
    // Real mouse events are used from here on, so the row is put on screen at its full size first.
    row.show();
    QTest::mouseClick(&row.button(B::copyText), Qt::LeftButton);
    EXPECT_TRUE(done.isEmpty()) << "a reading runs";
    // A busy button ignores the hover and stays at scale 1, while its neighbour grows to 1.03.
    // That shows the waiting state holds for this one button alone.
    hover(row.button(B::copyText), true);
    EXPECT_DOUBLE_EQ(row.button(B::copyText).scale(), 1) << "it does not grow while it waits";
    hover(row.button(B::screenshot), true);
    EXPECT_DOUBLE_EQ(row.button(B::screenshot).scale(), 1.03);
    // Both hovers are taken back so that the picture shows the row at rest.
    hover(row.button(B::screenshot), false);
    hover(row.button(B::copyText), false);
    shoot(row, QSize(548, 50), QStringLiteral("island-quick-row"));
    // Once the reading ends, the same mouse click gets through again.
    row.setTextBusy(false);
    QTest::mouseClick(&row.button(B::copyText), Qt::LeftButton);
    EXPECT_EQ(done, QStringList{"text"});
}

// Makes a text clip of a given age, measured from the now passed in, so clips made in one loop
// have exact distances.
IslandClip textClip(int minutesAgo, const QString& text, const QDateTime& now) {
    IslandClip clip;
    clip.id = QUuid::createUuid();
    clip.title = text;
    clip.text = text;
    clip.createdAt = now.addSecs(-60 * minutesAgo);
    return clip;
}

TEST(IslandClipboardTab, ShowsTheTwelveNewestAndMarksTheOneItCopied) {
    const QDateTime now = QDateTime::currentDateTime();
    QList<IslandClip> clips;
    // 7 and 30 share no factor, so the 30 clips get the ages 1 to 30 minutes once each, in mixed
    // order: n = 0, 1, 2 gives 1, 8, 15. The list is therefore not sorted when it goes in.
    for (int n = 0; n < 30; ++n)
        clips.push_back(textClip((n * 7) % 30 + 1, QStringLiteral("Record %1").arg(n), now));
    const QList<IslandClip> shown = IslandClipboardTab::shown(clips);
    ASSERT_EQ(shown.size(), 12);
    // Checks neighbours only, which is enough to prove that the whole list runs from newest to
    // oldest.
    for (qsizetype n = 1; n < shown.size(); ++n)
        EXPECT_GE(shown[n - 1].createdAt, shown[n].createdAt);

    bool refuse = false;
    QList<QUuid> copies;
    int turnOns = 0;
    int opens = 0;
    // Notes the id first and then says whether the copy started, so a refused click still counts
    // in copies.
    IslandClipboardTab tab({[&](const QUuid& id) {
                                copies.push_back(id);
                                return !refuse;
                            },
                            [&] { ++turnOns; }, [&] { ++opens; }, {}});
    // No state has been set yet, and the tab starts out as if the history were off.
    EXPECT_EQ(tab.message(), QStringLiteral("Clipboard history is off."));
    EXPECT_FALSE(tab.turnOnButton()->isHidden());
    EXPECT_EQ(tab.footer(), QStringLiteral(" ")) << "the footer keeps its line";
    tab.turnOnButton()->click();
    EXPECT_EQ(turnOns, 1);
    shoot(tab, QSize(548, 130), QStringLiteral("island-clipboard-tab-off"));

    // History on but without clips: the message changes and the button to turn it on goes away.
    tab.setState({true, {}});
    EXPECT_EQ(tab.message(), QStringLiteral("Copy something and it shows up here."));
    EXPECT_TRUE(tab.turnOnButton()->isHidden());
    shoot(tab, QSize(548, 130), QStringLiteral("island-clipboard-tab-empty"));

    IslandClip link;
    link.id = QUuid::createUuid();
    link.kind = IslandClip::Kind::link;
    link.link = QUrl(QStringLiteral("https://www.debian.org/releases/"));
    link.createdAt = now;
    link.application = QStringLiteral("Firefox");
    IslandClip files;
    files.id = QUuid::createUuid();
    files.kind = IslandClip::Kind::files;
    files.files = 3;
    // Five seconds older than the link, yet pushed in front of it below. The link can come first
    // only if the tab sorts by time.
    files.createdAt = now.addSecs(-5);
    clips.push_front(link);
    clips.push_front(files);
    tab.setState({true, clips});
    EXPECT_TRUE(tab.message().isEmpty());
    // 32 clips go in and 12 chips come out. The link is first, the files second and the youngest
    // text clip, one minute old, third.
    ASSERT_EQ(tab.chips().size(), 12);
    EXPECT_EQ(tab.chips().first()->clip().id, link.id) << "newest first";
    EXPECT_EQ(tab.footer(), QStringLiteral("Click one to copy it again"));
    shoot(tab, QSize(548, 130), QStringLiteral("island-clipboard-tab-list"));

    tab.chips().at(1)->click();
    EXPECT_EQ(tab.copied(), files.id);
    EXPECT_TRUE(tab.chips().at(1)->isCopied());
    tab.chips().at(2)->click();
    EXPECT_FALSE(tab.chips().at(1)->isCopied()) << "the mark moves";
    EXPECT_TRUE(tab.chips().at(2)->isCopied());
    // From here the callback returns false, so the mark must stay on the third chip. It follows
    // copies that started, not clicks.
    refuse = true;
    tab.chips().at(0)->click();
    EXPECT_TRUE(tab.chips().at(2)->isCopied()) << "nothing started: the mark stays";
    EXPECT_FALSE(tab.chips().at(0)->isCopied());
    // Two copies that started and one that was refused.
    EXPECT_EQ(copies.size(), 3);
    tab.openButton()->click();
    EXPECT_EQ(opens, 1);
}

TEST(IslandClipChip, PreviewsEachKindAndSaysWhereAndWhenItWasCopied) {
    // A fixed time in place of the clock, so the ages below come out the same on every run.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    IslandClip clip;
    clip.kind = IslandClip::Kind::link;
    // A mailto address has no host, so the whole address is shown; a web address is cut down to
    // its host.
    clip.link = QUrl(QStringLiteral("mailto:ann@example.org"));
    EXPECT_EQ(IslandClipChip::previewText(clip), QStringLiteral("mailto:ann@example.org")) << "no host";
    clip.link = QUrl(QStringLiteral("https://packages.debian.org/bookworm"));
    EXPECT_EQ(IslandClipChip::previewText(clip), QStringLiteral("packages.debian.org"));
    clip.kind = IslandClip::Kind::files;
    clip.title = QStringLiteral("report.pdf");
    // A single file is named by its title, several by their number, here 3.
    clip.files = 1;
    EXPECT_EQ(IslandClipChip::previewText(clip), QStringLiteral("report.pdf"));
    clip.files = 3;
    EXPECT_EQ(IslandClipChip::previewText(clip), QStringLiteral("3 files"));
    clip.kind = IslandClip::Kind::text;
    // Blank space around the text is cut off, while the markup stays as plain characters and is
    // not rendered.
    clip.text = QStringLiteral("\n  <b>hello</b>  \n");
    EXPECT_EQ(IslandClipChip::previewText(clip), QStringLiteral("<b>hello</b>"));

    clip.createdAt = now.addSecs(-180);
    EXPECT_EQ(IslandClipChip::bottomLine(clip, now), QStringLiteral("3 min ago")) << "no context: the time alone";
    clip.application = QStringLiteral("Text Editor");
    EXPECT_EQ(IslandClipChip::bottomLine(clip, now), QStringLiteral("Text Editor · 3 min ago"));
    // The largest whole unit counts, rounded down: 7200 seconds make 2 hours and 400 days make 1
    // year. The wording changes between 1 day and 3 days. A time 30 seconds ahead, as a changed
    // clock could give, reads as 0 seconds.
    for (const auto& [seconds, text] : {std::pair{0, "0 sec ago"}, std::pair{59, "59 sec ago"},
                                        std::pair{7200, "2 hr ago"}, std::pair{86400, "1 day ago"},
                                        std::pair{3 * 86400, "3 days ago"}, std::pair{400 * 86400, "1 yr ago"},
                                        std::pair{-30, "0 sec ago"}})
        EXPECT_EQ(islandRelativeTime(now.addSecs(-seconds), now), QLatin1String(text)) << seconds;
}

TEST(IslandNowTab, ReadsItsSourcesWhileShownAndSamplesStatisticsOnlyThen) {
    int reads = 0;
    std::vector<bool> showing;
    bool busy = true;
    IslandNowTab::Sources sources;
    // Counts how often the tab asks for its status; the tests compare the count before and after a
    // step, so the exact number of reads does not matter.
    sources.status = [&] {
        ++reads;
        IslandStatus status;
        status.cpu = 0.3;
        return status;
    };
    // Holds a reference to busy, so the tab sees a change the next time it asks.
    sources.textBusy = [&] { return busy; };
    sources.showing = [&](bool on) { showing.push_back(on); };
    {
        IslandNowTab tab(sources, {});
        EXPECT_EQ(tab.mediaCard(), nullptr) << "no reader of what plays: no media card";
        // The busy state holds from construction, before the tab has been shown once.
        EXPECT_FALSE(tab.quickRow().button(IslandQuickRow::Button::copyText).isEnabled());
        // Changed while the tab is hidden. Showing it must read the sources again, which enables
        // the button and brings in the processor row.
        busy = false;
        const int before = reads;
        tab.show();
        EXPECT_GT(reads, before);
        EXPECT_TRUE(tab.quickRow().button(IslandQuickRow::Button::copyText).isEnabled());
        EXPECT_FALSE(tab.statusCard().cpuRow().isHidden());
        const int shown = reads;
        // Nothing is clicked or set here, so a further read can come only from the tab's own
        // refresh.
        EXPECT_TRUE(testing::waitUntil([&] { return reads > shown; }, 3000)) << "waited for the second's refresh";
        tab.hide();
    }
    // One call for showing and one for hiding; the repeated reads in between add none.
    EXPECT_EQ(showing, (std::vector<bool>{true, false}));
    {
        // Destroyed while still on screen, with no hide() before it. The false must come all the
        // same, or the sampling would go on without a tab.
        IslandNowTab gone(sources, {});
        gone.show();
    }
    EXPECT_EQ(showing, (std::vector<bool>{true, false, true, false})) << "a tab that goes on screen stops its sampling";
    // Set before the next tab is built, as the tab decides on its media card while it is
    // constructed. That tab is never shown, so the song has to be read there as well.
    sources.nowPlaying = [] { return std::optional(IslandNowPlaying{QStringLiteral("Song"), {}, {}, true}); };
    IslandNowTab tab(sources, {});
    ASSERT_NE(tab.mediaCard(), nullptr);
    ASSERT_TRUE(tab.mediaCard()->nowPlaying());
    EXPECT_EQ(tab.mediaCard()->nowPlaying()->title, QStringLiteral("Song"));
}

// A page that fills in after it is shown sizes the island again.
TEST(IslandOpenView, AskForTheIslandsHeightAgainWhenItsPageGrows) {
    QList<double> heights;
    // Points into a page that the view holds. A QPointer turns null if the widget is deleted,
    // where a plain pointer would dangle.
    QPointer<QWidget> extra;
    IslandViewServices services;
    services.tabContent = [&](IslandTab, const IslandTabActions&) -> QWidget* {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* first = new QWidget;
        first->setFixedHeight(40);
        extra = new QWidget;
        extra->setFixedHeight(60);
        // Hidden at first, so the layout leaves it out and the page begins with a height of 40.
        extra->hide();
        column->addWidget(first);
        column->addWidget(extra);
        return page;
    };
    IslandOpenView::Actions actions;
    actions.reportHeight = [&](double height) { heights.push_back(height); };
    IslandOpenView view(services, actions);
    view.resize(600, 300);
    view.setState({});
    view.show();
    ASSERT_FALSE(heights.isEmpty());
    const double before = heights.last();
    extra->show();
    // The new height is reported after the layout has run, so the test waits. The extra widget
    // adds 60, and asking for more than 50 leaves some room.
    EXPECT_TRUE(testing::waitUntil([&] { return heights.last() > before + 50; }, 2000))
        << "waited for the grown page's height";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

using Calendar = IslandCalendarTab;

TEST(IslandCalendarTab, CaptionsCountWholeMinutesAndNameTheDay) {
    // British English writes times on a 24 hour clock, and a fixed locale keeps the texts
    // independent of the machine.
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
    // Places a half hour event relative to 10:00; a negative number gives one that has already
    // begun.
    const auto event = [&](qint64 secondsFromNow, bool allDay = false) {
        return platform::calendarEvent(QStringLiteral("e"), QStringLiteral("Stand-up"), now.addSecs(secondsFromNow),
                                       now.addSecs(secondsFromNow + 1800), allDay);
    };
    struct Row {
        qint64 seconds;
        bool allDay;
        const char* text;
    };
    // Minutes are rounded down but never below 1: 30 and 90 seconds both read 1, and 59 min 59 s
    // reads 59. From a full hour on the clock time is shown, with the day's name when it is not
    // today: 23 hours after 10:00 is 09:00 tomorrow. Anything already begun reads Now, even from a
    // day ago. Events that last all day give no time at all.
    for (const Row& row : {Row{30, false, "In 1 min"}, Row{90, false, "In 1 min"}, Row{120, false, "In 2 min"},
                           Row{59 * 60 + 59, false, "In 59 min"}, Row{3600, false, "11:00"}, Row{0, false, "Now"},
                           Row{-600, false, "Now"}, Row{-86400, false, "Now"}, Row{23 * 3600, false, "Tomorrow 09:00"},
                           Row{-3600, true, "All day"}, Row{-86400, true, "All day"}, Row{86400, true, "Tomorrow"}})
        EXPECT_EQ(Calendar::timeText(event(row.seconds, row.allDay), now, locale), QLatin1String(row.text)) << row.seconds;

    const auto reminder = [](std::optional<QDateTime> due) {
        return platform::calendarReminder(QStringLiteral("r"), QStringLiteral("Post the parcel"), due);
    };
    // No due time, and midnight of the same day, both read Today. A day that has passed reads Late
    // without a time, while one hour ago today adds its 09:00. Later today shows the time alone,
    // 16:00.
    EXPECT_EQ(Calendar::dueText(reminder(std::nullopt), now, locale), QStringLiteral("Today"));
    EXPECT_EQ(Calendar::dueText(reminder(QDateTime(now.date(), QTime(0, 0))), now, locale), QStringLiteral("Today"));
    EXPECT_EQ(Calendar::dueText(reminder(now.addDays(-1)), now, locale), QStringLiteral("Late"));
    EXPECT_EQ(Calendar::dueText(reminder(now.addSecs(-3600)), now, locale), QStringLiteral("Late · 09:00"));
    EXPECT_EQ(Calendar::dueText(reminder(now.addSecs(6 * 3600)), now, locale), QStringLiteral("16:00"));
}

TEST(IslandCalendarTab, ListsSixEventsOrFourBesideRemindersAndAsksWhereItMayNotRead) {
    int asks = 0;
    QList<QUrl> opened;
    int closes = 0;
    QStringList done;
    Calendar::Actions actions;
    actions.requestEventAccess = [&] { ++asks; };
    actions.openLink = [&](const QUrl& url) { opened.push_back(url); };
    actions.close = [&] { ++closes; };
    actions.markDone = [&](const Calendar::Reminder& reminder) { done << reminder.id; };
    // Built without a state, the tab has not been granted access and shows a single card whose
    // button asks for it.
    Calendar tab(actions);
    const QDateTime now = QDateTime::currentDateTime();
    tab.setNow(now);
    ASSERT_EQ(tab.rows().size(), 1);
    auto* card = dynamic_cast<IslandEmptyCard*>(tab.rows().first());
    ASSERT_NE(card, nullptr);
    card->button()->click();
    EXPECT_EQ(asks, 1);
    shoot(tab, QSize(548, 104), QStringLiteral("island-today-ask"));

    Calendar::State state;
    state.access = Calendar::Access::granted;
    // Events may be read and reminders may not, so all the room goes to events: six of the eight.
    state.reminderAccess = Calendar::Access::denied;
    for (int n = 0; n < 8; ++n)
        state.events.push_back(platform::calendarEvent(QString::number(n), QStringLiteral("Event %1").arg(n),
                                                       now.addSecs(600 * (n + 1)), now.addSecs(600 * (n + 2))));
    // Just the first event gets a link, so the second row can prove that the Join button depends
    // on it.
    state.events[0].link = QUrl(QStringLiteral("https://meet.example.org/abc"));
    tab.setState(state);
    EXPECT_EQ(tab.rows().size(), 6);
    IslandButton* join = tab.rows().first()->findChild<IslandButton*>();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->accessibleName(), QStringLiteral("Join Event 0"));
    join->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://meet.example.org/abc"))});
    EXPECT_EQ(closes, 1) << "the island collapses once the link is open";
    EXPECT_EQ(tab.rows().at(1)->findChild<IslandButton*>(), nullptr) << "no link, no Join";

    state.reminderAccess = Calendar::Access::granted;
    // One reminder, due a minute ago, is enough to cut the events from six to four.
    state.reminders = {platform::calendarReminder(QStringLiteral("r1"), QStringLiteral("Post the parcel"), now.addSecs(-60))};
    tab.setState(state);
    EXPECT_EQ(tab.rows().size(), 5) << "four events, then the reminder";
    // Reminders come after the events, so the last row holds the circle; the click passes on the
    // reminder's own id.
    QAbstractButton* circle = tab.rows().last()->findChild<QAbstractButton*>();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->toolTip(), QStringLiteral("Mark as done"));
    circle->click();
    EXPECT_EQ(done, QStringList{QStringLiteral("r1")});
    // Five rows of 42 and four gaps of 6 make a height of 234.
    shoot(tab, QSize(548, 5 * 42 + 4 * 6), QStringLiteral("island-today"));

    // With no events left a card takes their place, and the reminder stays below it: two rows.
    state.events.clear();
    tab.setState(state);
    ASSERT_EQ(tab.rows().size(), 2);
    EXPECT_EQ(dynamic_cast<IslandEmptyCard*>(tab.rows().first())->text(), QStringLiteral("Nothing else today or tomorrow."));
    // The reminder and its access are still in the state, so a single row shows that denied events
    // hide both.
    state.access = Calendar::Access::denied;
    tab.setState(state);
    ASSERT_EQ(tab.rows().size(), 1) << "denied: the card alone, no reminders either";
}

} // namespace
} // namespace talvorn
