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

    EXPECT_EQ(first->existingAtom(name.constData()), xcb_atom_t(XCB_ATOM_NONE)) << "asking created it";
    const xcb_atom_t atom = first->internAtom(name.constData());
    EXPECT_NE(atom, xcb_atom_t(XCB_ATOM_NONE));
    EXPECT_EQ(second->existingAtom(name.constData()), atom) << "the atom belongs to the server";
    EXPECT_EQ(second->internAtom(name.constData()), atom);
}

} // namespace
