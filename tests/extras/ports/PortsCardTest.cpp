/*
 * Drives the card that lists listening ports, with fakes for the socket scan and the pasteboard
 * and a list that collects opened links. A test first sets the answer of the next scan, then opens
 * the card, which starts scanning when shown, and waits until it is no longer loading. From there
 * it reads the rows, clicks their buttons or refreshes. Scans and stops finish later than the call
 * that starts them, so results are awaited with waitUntil.
 */
#include "TALVORN/extras/ports/PortsCard.h"

#include "platform/testing/FakeListeningSockets.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using talvorn::testing::writeShot;

// The launch value is made from the process id, 7 × pid, so a test can work out which one belongs
// to a process: 4242 gives 29694.
platform::SocketOwner owner(qint32 pid, const char* name, const char* executable = "/usr/bin/node") {
    return {pid, quint64(pid) * 7, QString::fromLatin1(name), QString::fromLatin1(executable), QString()};
}

// Deliberately not in port order; the card lists them as 53, 631, 3000 and 8000, which are the
// indexes 0 to 3 used below.
QList<platform::OwnedSocket> servers() {
    return {{{QStringLiteral("127.0.0.1"), 3000, 1000, 1}, {owner(4242, "node")}},
            {{QStringLiteral("*"), 8000, 1000, 2}, {owner(515, "python3", "/usr/bin/python3")}},
            {{QStringLiteral("127.0.0.53"), 53, 0, 3}, {}},
            {{QStringLiteral("*"), 631, 1000, 4}, {owner(90, "cupsd", "/usr/sbin/cupsd")}}};
}

class PortsCardTest : public ::testing::Test {
protected:
    // Set the sockets' answer before calling this, because showing the card starts the first scan.
    // The card uses the fixture's fakes and its list of links, so it must be gone before the
    // fixture is; a local variable in the test takes care of that.
    std::unique_ptr<PortsCard> open() {
        auto card = std::make_unique<PortsCard>(PortsCard::Dependencies{sockets, &pasteboard, [this](const QUrl& url) {
                                                                            opened.append(url);
                                                                        }});
        card->resize(620, 360);
        card->show();
        return card;
    }

    platform::FakeListeningSockets sockets;
    platform::FakePasteboard pasteboard;
    QList<QUrl> opened;
};

TEST_F(PortsCardTest, ListsTheServersWithWhoCanReachThemAndWhatCanBeDone) {
    sockets.answer(servers());
    auto card = open();
    // Read before any waiting, while the first scan is still under way; the refresh button is off
    // during that time.
    EXPECT_EQ(card->statusText(), QStringLiteral("Looking…"));
    EXPECT_FALSE(card->refreshButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    ASSERT_EQ(card->ports().size(), 4);
    EXPECT_EQ(card->statusText(), QStringLiteral("4 listening"));
    writeShot(*card, QStringLiteral("ports-card-list"));

    // Nobody is known to own this socket, so it counts as part of the system and there is no
    // process to stop.
    const ListeningPort& resolver = card->ports()[0];
    EXPECT_EQ(resolver.port, 53);
    EXPECT_EQ(PortsCard::detailText(resolver), QStringLiteral("Part of the system · This computer only"));
    EXPECT_TRUE(card->rowButton(resolver.id(), QStringLiteral("Copy")));
    EXPECT_FALSE(card->rowButton(resolver.id(), QStringLiteral("Open")));
    EXPECT_FALSE(card->rowButton(resolver.id(), QStringLiteral("Stop…")));
    // This one has a known owner, but its program lies in /usr/sbin, which is enough to make it
    // part of the system and take away the Stop button.
    const ListeningPort& cups = card->ports()[1];
    EXPECT_EQ(PortsCard::detailText(cups), QStringLiteral("Part of the system · Reachable from your network"));
    EXPECT_FALSE(card->rowButton(cups.id(), QStringLiteral("Stop…")));

    const ListeningPort& node = card->ports()[2];
    EXPECT_EQ(PortsCard::detailText(node), QStringLiteral("This computer only"));
    card->rowButton(node.id(), QStringLiteral("Copy"))->click();
    ASSERT_TRUE(pasteboard.contents());
    // Copy gives host and port without a scheme, while Open below uses the full http address.
    EXPECT_EQ(pasteboard.contents()->entries.value(0).second, QByteArray("localhost:3000"));
    card->rowButton(node.id(), QStringLiteral("Open"))->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://localhost:3000"))});

    // One listener reads "1 listening"; none reads "Nothing is listening".
    sockets.answer(QList<platform::OwnedSocket>{servers()[0]});
    card->refresh();
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(card->statusText(), QStringLiteral("1 listening"));
    sockets.answer(QList<platform::OwnedSocket>{});
    card->refresh();
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(card->statusText(), QStringLiteral("Nothing is listening"));
    writeShot(*card, QStringLiteral("ports-card-empty"));
}

// The port numbers grow with the desktop's text size and are still shown whole, the widest one too.
TEST_F(PortsCardTest, APortNumberIsShownWholeUnderALargerText) {
    // Set before the card is built, so that its fonts and widths are made for the larger text from
    // the start.
    talvorn::testing::DesktopTextSize textSize(15);
    // 65535 is the highest port there is and has five digits, so a column that fits it has room
    // for the others.
    sockets.answer(QList<platform::OwnedSocket>{{{QStringLiteral("*"), 65535, 1000, 1}, {owner(4242, "node")}}});
    auto card = open();
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    QLabel* number = nullptr;
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text() == QStringLiteral(":65535"))
            number = label;
    ASSERT_TRUE(number);
    // The label must be at least as wide as its text in its own font, or digits would be cut off.
    EXPECT_GE(number->width(), QFontMetrics(number->font()).horizontalAdvance(number->text()));
    writeShot(*card, QStringLiteral("ports-card-larger-text"));
}

TEST_F(PortsCardTest, AFailedScanSaysSoAndOnlyTheNewestScanSetsTheList) {
    // The error's message is shown as the status word for word, so it has to be a sentence fit for
    // the user.
    sockets.answer(std::unexpected(platform::PlatformError{QStringLiteral("TALVORN couldn't ask the system for its listening ports (Permission denied).")}));
    auto card = open();
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(card->statusText(), QStringLiteral("TALVORN couldn't ask the system for its listening ports (Permission denied)."));

    // An older scan that finishes last does not bring back what the newer one no longer lists.
    sockets.answerNext(servers(), true);
    card->refresh();
    // The failed scan was the first and this is the second. Waiting until it has begun makes sure
    // that it, and not the next refresh, takes the held answer.
    ASSERT_TRUE(waitUntil([&] { return sockets.scans() == 2; }));
    sockets.answer(QList<platform::OwnedSocket>{servers()[0]});
    card->refresh();
    ASSERT_TRUE(waitUntil([&] { return card->ports().size() == 1; }));
    // The newer list is shown already, but the card still counts as loading while the older scan
    // is out.
    EXPECT_TRUE(card->isLoading());
    sockets.release();
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    // The late scan brought four servers; one row remains, so its result was dropped.
    EXPECT_EQ(card->ports().size(), 1);
}

TEST_F(PortsCardTest, StopsTheOwnerItListedAfterAConfirmationAndSaysHowItWent) {
    sockets.answer(servers());
    auto card = open();
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    // A copy, since the scans that follow every stop renew the card's list while this port is
    // still needed.
    const ListeningPort node = card->ports()[2];
    card->rowButton(node.id(), QStringLiteral("Stop…"))->click();
    QMessageBox* box = card->confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Stop node on port 3000?"));
    writeShot(*box, QStringLiteral("ports-card-confirm"));
    // Cancel touches nothing.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    // The box goes away through the event loop, so its end has to be awaited before checking that
    // nothing was stopped.
    ASSERT_TRUE(waitUntil([&] { return !card->confirmation(); }));
    EXPECT_TRUE(sockets.stops().isEmpty());

    struct Case {
        platform::StopOutcome outcome;
        const char* note;
    };
    // Every outcome has its note; a refused stop reads the same as a process that is still
    // running.
    const Case cases[] = {
        {platform::StopOutcome::stopped, "node stopped."},
        {platform::StopOutcome::notPermitted, "node belongs to another user or the system; TALVORN can't stop it."},
        {platform::StopOutcome::alreadyGone, "node had already quit."},
        {platform::StopOutcome::stillRunning, "node is still running. It may need its own Quit."},
        {platform::StopOutcome::refused, "node is still running. It may need its own Quit."},
    };
    for (const Case& each : cases) {
        sockets.setOutcome(each.outcome);
        // Taken before the stop, so that the wait below can tell a new scan from the earlier ones.
        // The last two cases share a note, and the text alone would already match from the round
        // before.
        const int scans = sockets.scans();
        // Opens the confirmation directly, without the row's button, so it works whatever the list
        // shows by now.
        card->askToStop(node);
        for (QAbstractButton* button : card->confirmation()->buttons())
            if (button->text() == QStringLiteral("Stop"))
                button->click();
        ASSERT_TRUE(waitUntil([&] { return card->note() == QString::fromUtf8(each.note) && sockets.scans() > scans; }))
            << each.note;
    }
    // The stop names the identity that was scanned, so a newcomer on a reused pid is never reached.
    ASSERT_FALSE(sockets.stops().isEmpty());
    // The first stop carries the process id 4242 together with its launch value, 4242 × 7 = 29694,
    // just as servers() gave them.
    EXPECT_EQ(sockets.stops().constFirst(), (std::pair<qint32, quint64>{4242, 4242u * 7}));
}

} // namespace
} // namespace talvorn
