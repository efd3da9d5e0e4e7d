#include "TALVORN/automation/taskbridge/TaskCodexDestination.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(TaskCodexDestinationTest, OnlyAThreadLinkOrABareTaskIdIsTaken) {
    const char* id = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E";
    // The second row has no prefix, a lower-case id and white space at both ends, so the text is
    // trimmed as a whole. The row with a space after threads/ shows that trimming does not reach
    // inside the link.
    const struct {
        QString link;
        bool valid;
    } cases[] = {
        {QStringLiteral("codex://threads/") + QLatin1String(id), true},
        {QStringLiteral("  \n") + QString::fromLatin1(id).toLower() + QStringLiteral("\t"), true},
        {QStringLiteral("CODEX://threads/") + QLatin1String(id), false},
        {QStringLiteral("codex://threads/{") + QLatin1String(id) + u'}', false},
        {QStringLiteral("codex://threads/") + QString::fromLatin1(id).remove(u'-'), false},
        {QStringLiteral("codex://threads/") + QLatin1String(id) + QStringLiteral("/reply"), false},
        {QStringLiteral("codex://threads/") + QLatin1String(id) + QStringLiteral("?open=1"), false},
        {QStringLiteral("https://chatgpt.com/codex/tasks/") + QLatin1String(id), false},
        {QStringLiteral("codex://threads/ ") + QLatin1String(id), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        const auto destination = TaskCodexDestination::fromLink(c.link);
        EXPECT_EQ(destination.has_value(), c.valid) << c.link.toStdString();
        if (destination) {
            EXPECT_EQ(destination->url.toString(), QStringLiteral("codex://threads/") + QString::fromLatin1(id).toLower());
        } else {
            EXPECT_EQ(destination.error(), TaskNavigationError::invalidLink);
        }
    }
    EXPECT_TRUE(errorDescription(TaskNavigationError::missingApplication).contains(QStringLiteral("this computer")));
}

} // namespace
} // namespace talvorn
