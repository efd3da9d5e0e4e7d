#include "TALVORN/kit/FolderPanel.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The view that asked goes while its panel is open (its page was left from the tray or a shortcut):
// the panel goes with it and answers nothing, instead of being freed a second time off the stack.
TEST(FolderPanelTest, AViewThatGoesWhileItsPanelIsOpenTakesThePanelWithItAndGetsNoFolder) {
    auto* view = new QWidget;
    view->show();
    QPointer<QFileDialog> seen;
    bool open = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(window); panel && panel->parent() == view && panel->isVisible()) {
                seen = panel;
                open = true;
            }
        delete view;
    });
    EXPECT_EQ(FolderPanel(QStringLiteral("Choose a folder")).choose(view), std::nullopt);
    EXPECT_TRUE(open) << "the panel was open when its view went";
    EXPECT_TRUE(seen.isNull()) << "the panel went with its view";
}

// Cancelled, it answers nothing and leaves nothing behind.
TEST(FolderPanelTest, ACancelledPanelAnswersNothingAndGoes) {
    QWidget view;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(window); panel && panel->parent() == &view)
                panel->reject();
    });
    EXPECT_EQ(FolderPanel(QStringLiteral("Choose a folder")).choose(&view), std::nullopt);
    EXPECT_TRUE(view.findChildren<QFileDialog*>().isEmpty());
}

} // namespace
} // namespace talvorn
