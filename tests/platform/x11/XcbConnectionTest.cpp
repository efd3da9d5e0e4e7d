/*
 * Exercises XcbConnection against a live X server: opening a display, reporting an unreachable
 * one, and looking up atoms. Atoms belong to the server, so the atom tests open two connections
 * and use one to check what the other did. Names built from a fresh UUID keep earlier runs from
 * having created them already.
 */
#include "platform/x11/XcbConnection.h"

#include "tests/support/TestSupport.h"

#include <QUuid>

using talvorn::platform::XcbConnection;

namespace {

// `display` with its screen number replaced by `screen` (":87" → ":87.3").
QString onScreen(const QString& display, int screen) {
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
    return (dot < 0 ? display : display.left(dot)) + QLatin1Char('.') + QString::number(screen);
}

TEST(XcbConnectionTest, OpensOnTheScreenTheDisplayNamesWithItsRoot) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    auto connection = XcbConnection::open(onScreen(display, 0));
    ASSERT_TRUE(connection.has_value());
    EXPECT_FALSE(connection->hasError());
    // The iterator starts at the server's first screen, so this comparison holds only because
    // screen 0 was opened.
    EXPECT_EQ(connection->root(), xcb_setup_roots_iterator(xcb_get_setup(connection->get())).data->root);
}

TEST(XcbConnectionTest, NoServerOnTheDisplayIsUnreachable) {
    const auto connection = XcbConnection::open(QStringLiteral(":4095"));
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error(), XcbConnection::Failure::unreachable);
}

TEST(XcbConnectionTest, OnlyInterningCreatesAnAtom) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    auto first = XcbConnection::open(display);
    auto second = XcbConnection::open(display);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    // A name no client can have made before.
    const QByteArray name = "TALVORN_TEST_" + QUuid::createUuid().toByteArray(QUuid::Id128);

    // Has to run before internAtom(), which creates the name and would make this lookup succeed.
    EXPECT_EQ(first->existingAtom(name.constData()), xcb_atom_t(XCB_ATOM_NONE)) << "asking created it";
    const xcb_atom_t atom = first->internAtom(name.constData());
    EXPECT_NE(atom, xcb_atom_t(XCB_ATOM_NONE));
    EXPECT_EQ(second->existingAtom(name.constData()), atom) << "the atom belongs to the server";
    EXPECT_EQ(second->internAtom(name.constData()), atom);
}

// The sequence number the next request on `connection` gets: unchanged means nothing was asked.
unsigned int nextRequest(const XcbConnection& connection) {
    // The no-op takes a sequence number itself, so each call moves the count on by one.
    return xcb_no_operation(connection.get()).sequence + 1;
}

TEST(XcbConnectionTest, KeptAtomsAreTheServersAndAnswerWithoutAskingAgain) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    auto kept = XcbConnection::open(display);
    auto other = XcbConnection::open(display);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(other.has_value());
    const QByteArray first = "TALVORN_TEST_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray second = "TALVORN_TEST_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    // These pointers borrow from the two byte arrays, which must outlive every use of the names.
    const char* names[] = {first.constData(), second.constData()};
    kept->keepAtoms(names);

    for (const char* name : names) {
        const unsigned int before = nextRequest(*kept);
        const xcb_atom_t interned = kept->internAtom(name);
        const xcb_atom_t existing = kept->existingAtom(name);
        // If the first no-op was number 10, before is 11; with nothing sent between, the second is
        // 11 and returns 12. Any request in between would push it higher.
        EXPECT_EQ(nextRequest(*kept), before + 1) << name << " was asked for again";
        EXPECT_NE(interned, xcb_atom_t(XCB_ATOM_NONE)) << name;
        EXPECT_EQ(existing, interned) << name;
        // The other connection was given no names to keep, so its answer shows the atom exists
        // beyond the first connection's own record.
        EXPECT_EQ(other->existingAtom(name), interned) << name << " was made on the server";
    }
    // Names it was not given are asked for as before, and unmade ones stay unmade.
    const QByteArray unmade = "TALVORN_TEST_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    EXPECT_EQ(kept->existingAtom(unmade.constData()), xcb_atom_t(XCB_ATOM_NONE));
    // Asked from the second connection to confirm that the lookup just above did not create the
    // name.
    EXPECT_EQ(other->existingAtom(unmade.constData()), xcb_atom_t(XCB_ATOM_NONE));
}

} // namespace
