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

QList<PortableWorkspace> workspaces(int count) {
    QList<PortableWorkspace> list;
    for (int i = 0; i < count; ++i)
        list.append(PortableWorkspace{QUuid::createUuid(), {window()}});
    return list;
}

TEST(WorkspacesSettingsSectionTest, AFileListIsAcceptedUpToThirtyTwoValidWorkspacesEachOnce) {
    const auto section = workspacesSettingsSection();
    QList<PortableWorkspace> twice = workspaces(2);
    twice[1].id = twice[0].id;
    QList<PortableWorkspace> empty = workspaces(2);
    empty[1].windows.clear();
    struct Case {
        const char* name;
        QJsonValue list;
        bool accepted;
    };
    const QList<Case> cases{
        {"thirty-two workspaces", portable::arrayOf(workspaces(32)), true},
        {"thirty-three workspaces", portable::arrayOf(workspaces(33)), false},
        {"one workspace twice", portable::arrayOf(twice), false},
        {"a workspace without windows", portable::arrayOf(empty), false},
        {"no list", QJsonObject{}, false},
    };
    for (const Case& each : cases) {
        const auto accepted = section->accepted(each.list);
        EXPECT_EQ(accepted.has_value(), each.accepted) << each.name;
        if (!accepted) {
            EXPECT_EQ(accepted.error().kind, ConfigurationTransferError::Kind::invalid) << each.name;
        }
    }
}

TEST(WorkspacesSettingsSectionTest, EachWindowIsNamedByItsWorkspaceAndItsOwnIdentifier) {
    const QUuid workspace = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    const QUuid placed = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"));
    const QJsonArray list =
        portable::arrayOf(QList<PortableWorkspace>{PortableWorkspace{QUuid::createUuid(), {window()}},
                                                   PortableWorkspace{workspace, {window(), window(placed)}}});
    const QList<SettingsSectionWindow> named = workspacesSettingsSection()->namedWindows(list);
    ASSERT_EQ(named.size(), 3);
    EXPECT_EQ(named[2], (SettingsSectionWindow{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF/"
                                                              "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"),
                                               1, 1, QStringLiteral("org.gnome.Terminal"),
                                               QStringLiteral("display-1")}));
}

} // namespace
} // namespace talvorn
