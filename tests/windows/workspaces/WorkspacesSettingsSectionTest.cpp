/*
 * Checks the settings section that takes workspaces from a file: accepted decides on a whole JSON
 * list, and namedWindows flattens such a list into one entry per window. Both get their input from
 * portable::arrayOf, so the tests build typed workspaces and never write the JSON by hand.
 */
#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"

#include "TALVORN/vocabulary/PortableRecordList.h"
#include "TALVORN/windows/workspaces/PortableWorkspace.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

namespace talvorn {
namespace {

PortableWorkspaceWindow window(const QUuid& id = QUuid::createUuid()) {
    return PortableWorkspaceWindow{id, QStringLiteral("org.gnome.Terminal"), QStringLiteral("display-1"),
                                   NormalizedWindowRegion{0, 0, 0.5, 0.5}};
}

// Workspaces and windows get new ids throughout, so a list is acceptable unless its count or a
// later change makes it otherwise.
QList<PortableWorkspace> workspaces(int count) {
    QList<PortableWorkspace> list;
    for (int i = 0; i < count; ++i)
        list.append(PortableWorkspace{QUuid::createUuid(), {window()}});
    return list;
}

TEST(WorkspacesSettingsSectionTest, AFileListIsAcceptedUpToThirtyTwoValidWorkspacesEachOnce) {
    const auto section = workspacesSettingsSection();
    // Every refusal of the list is the same one: the file is not what this computer can keep.
    const auto refused = [&](const QList<PortableWorkspace>& list) {
        const auto accepted = section->accepted(portable::arrayOf(list));
        return !accepted && accepted.error().kind == ConfigurationTransferError::Kind::invalid;
    };
    EXPECT_OK(section->accepted(portable::arrayOf(workspaces(32))));
    EXPECT_TRUE(refused(workspaces(33)));
    QList<PortableWorkspace> twice = workspaces(2);
    // The windows stay different; the shared id alone makes it the same workspace.
    twice[1].id = twice[0].id;
    EXPECT_TRUE(refused(twice)) << "one workspace twice";
    QList<PortableWorkspace> empty = workspaces(2);
    empty[1].windows.clear();
    EXPECT_TRUE(refused(empty)) << "a workspace without windows";
    EXPECT_FALSE(section->accepted(QJsonObject{})) << "no list";
}

// The ids are given in lower case and expected in upper case without braces, joined by a slash, so
// the name has one fixed spelling.
TEST(WorkspacesSettingsSectionTest, EachWindowIsNamedByItsWorkspaceAndItsOwnIdentifier) {
    const QUuid workspace = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    const QUuid placed = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"));
    const QJsonArray list =
        portable::arrayOf(QList<PortableWorkspace>{PortableWorkspace{QUuid::createUuid(), {window()}},
                                                   PortableWorkspace{workspace, {window(), window(placed)}}});
    const QList<SettingsSectionWindow> named = workspacesSettingsSection()->namedWindows(list);
    // One window from the first workspace and two from the second, in list order, which puts the
    // window looked for at index 2.
    ASSERT_EQ(named.size(), 3);
    EXPECT_EQ(named[2], (SettingsSectionWindow{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF/"
                                                              "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"),
                                               1, 1, QStringLiteral("org.gnome.Terminal"),
                                               QStringLiteral("display-1")}));
}

} // namespace
} // namespace talvorn
