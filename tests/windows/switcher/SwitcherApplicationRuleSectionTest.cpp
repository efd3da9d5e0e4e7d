/*
 * Runs the list of applications that a switcher rule applies to against a real controller. Changes
 * go in either through the section (its menu, row buttons, add() or the application chooser) or
 * directly through the controller, and the tests then compare the section's rows, menu and texts
 * with the controller's preferences. The section reads its list from the controller, so one
 * section is often kept across several changes to prove that it follows them. The chooser is
 * replaced by a callback, and its result arrives later through a signal that has to be waited for.
 */
#include "TALVORN/windows/switcher/SwitcherApplicationRuleSection.h"

#include "TALVORN/kit/KitText.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/switcher/SwitcherTestFixture.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace talvorn {
namespace {

using Rule = SwitcherApplicationRuleSection::Rule;

SwitcherApplication application(qint32 pid, const QString& name, const QString& bundleID) {
    SwitcherApplication app;
    app.processID = pid;
    app.name = name;
    app.bundleID = bundleID;
    return app;
}

class SwitcherApplicationRuleSectionTest : public ::testing::Test, public testing::SwitcherFixture {
protected:
    // Reads the bundle identifier kept in each action's data, not the visible text, so two
    // applications of the same name could still be told apart.
    QStringList menuEntries(const SwitcherApplicationRuleSection& section) const {
        QStringList entries;
        for (const QAction* action : section.addMenu()->actions())
            entries.append(action->data().toString());
        return entries;
    }
    // Replaces the whole set instead of adding to it. The identifiers are captured by value, so
    // the update does not depend on the caller's set.
    void exclude(WindowSwitcherController& controller, const QSet<QString>& ids) {
        controller.updatePreferences([ids](SwitcherPreferences& preferences) { preferences.excludedBundleIDs = ids; });
    }
};

TEST_F(SwitcherApplicationRuleSectionTest, RowsFollowTheIdentifiersAndShowRunningNames) {
    auto controller = make();
    // A QSet has no order of its own, so the sorted rows expected below have to come from the
    // section.
    exclude(*controller, {QStringLiteral("org.b.zed"), QStringLiteral("org.a.zulu"), QStringLiteral("org.c.gone")});
    SwitcherApplicationRuleSection section(*controller, Rule::exclude);
    EXPECT_EQ(section.rowIdentifiers(),
              (QStringList{QStringLiteral("org.a.zulu"), QStringLiteral("org.b.zed"), QStringLiteral("org.c.gone")}));
    // No running application has this identifier yet, so the identifier itself serves as the name.
    EXPECT_EQ(section.displayName(QStringLiteral("org.c.gone")), QStringLiteral("org.c.gone"));

    // The names are dealt out against the identifiers: org.b.zed is Alpha and org.a.zulu is Zulu.
    // Sorting by name would therefore put org.b.zed first. The section already exists here, so it
    // has to look the names up again.
    controller->setApplications({application(1, QStringLiteral("Alpha"), QStringLiteral("org.b.zed")),
                                 application(2, QStringLiteral("Zulu"), QStringLiteral("org.a.zulu")),
                                 application(3, QStringLiteral("Gone"), QStringLiteral("org.c.gone"))});
    EXPECT_EQ(section.displayName(QStringLiteral("org.c.gone")), QStringLiteral("Gone"));
    // By identifier, not by the name shown: Zulu's row comes first.
    EXPECT_EQ(section.rowIdentifiers().first(), QStringLiteral("org.a.zulu"));
    section.resize(520, 320);
    section.show();
    testing::writeShot(section, QStringLiteral("switcher-rule-section"));
}

TEST_F(SwitcherApplicationRuleSectionTest, TheMenuOffersEachRunningApplicationOnceAndIncludeOffersItAgain) {
    auto controller = make();
    // One case of each kind: two processes sharing an identifier, one application without an
    // identifier, and one that is put on the list below. Only org.editor is left to offer.
    controller->setApplications({application(1, QStringLiteral("Editor"), QStringLiteral("org.editor")),
                                 application(2, QStringLiteral("Editor"), QStringLiteral("org.editor")),
                                 application(3, QStringLiteral("Script"), QString()),
                                 application(4, QStringLiteral("Mail"), QStringLiteral("org.mail"))});
    exclude(*controller, {QStringLiteral("org.mail")});
    SwitcherApplicationRuleSection section(*controller, Rule::exclude);
    EXPECT_EQ(menuEntries(section), QStringList{QStringLiteral("org.editor")});
    ASSERT_EQ(section.availableApplications().size(), 1);
    // Of the two Editor processes, the first one given stands for both.
    EXPECT_EQ(section.availableApplications().first().processID, 1);

    section.addMenu()->actions().first()->trigger();
    settle();
    EXPECT_TRUE(controller->preferences().excludedBundleIDs.contains(QStringLiteral("org.editor")));
    // Editor has just joined Mail on the list, and Script has no identifier to store, so the menu
    // runs dry.
    EXPECT_TRUE(menuEntries(section).isEmpty());
    EXPECT_FALSE(section.addButton()->isEnabled()) << "nothing left to add";

    // A row's object name is its bundle identifier, which is how the right button is found here.
    auto* include = section.findChild<QWidget*>(QStringLiteral("org.mail"))->findChild<QPushButton*>();
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->text(), QStringLiteral("Include"));
    EXPECT_EQ(include->accessibleName(), QStringLiteral("Include for Mail"));
    include->click();
    settle();
    EXPECT_FALSE(controller->preferences().excludedBundleIDs.contains(QStringLiteral("org.mail")));
    // Only Mail returns. Editor was excluded through the menu above and stays off it.
    EXPECT_EQ(menuEntries(section), QStringList{QStringLiteral("org.mail")});
}

TEST_F(SwitcherApplicationRuleSectionTest, AFullListOffersNoWayToAddAndSaysSo) {
    auto controller = make();
    controller->setApplications({application(1, QStringLiteral("Editor"), QStringLiteral("org.editor"))});
    SwitcherApplicationRuleSection section(*controller, Rule::hidePreview);
    const QString footer = SwitcherApplicationRuleSection::footer(Rule::hidePreview);
    // 255 is the last count that leaves room and 256 is the limit itself. Both rounds use the same
    // section, so its buttons and footer have to change in place.
    for (const int count : {255, 256}) {
        QSet<QString> ids;
        for (int i = 0; i < count; ++i)
            ids.insert(QStringLiteral("org.example.%1").arg(i));
        controller->updatePreferences([ids](SwitcherPreferences& p) { p.previewExcludedBundleIDs = ids; });
        const bool full = count == 256;
        EXPECT_EQ(section.addButton()->isEnabled(), !full) << count;
        EXPECT_EQ(section.chooseButton()->isEnabled(), !full) << count;
        EXPECT_EQ(section.footerText()->text(),
                  full ? footer + QStringLiteral(" The limit of 256 applications has been reached.") : footer);
    }
    // A 257th identifier is refused by the controller; the list stays as stored.
    section.add(QStringLiteral("org.one.more"));
    // The disabled buttons are not the only barrier: add() called directly still ends in a
    // refusal, and the reason shows up as the controller's message.
    EXPECT_EQ(section.bundleIDs().size(), 256);
    EXPECT_EQ(controller->message(), WindowSwitcherController::invalidSettingsMessage);
}

TEST_F(SwitcherApplicationRuleSectionTest, TheFirstHiddenPreviewStoresTheListAndTheListsAreIndependent) {
    auto controller = make();
    // A preview list that was never stored is distinct from an empty one. The section shows no
    // rows for it, and the first add creates it.
    ASSERT_FALSE(controller->preferences().previewExcludedBundleIDs);
    SwitcherApplicationRuleSection excluded(*controller, Rule::exclude);
    SwitcherApplicationRuleSection hidden(*controller, Rule::hidePreview);
    EXPECT_TRUE(hidden.rowIdentifiers().isEmpty());

    hidden.add(QStringLiteral("org.editor"));
    excluded.add(QStringLiteral("org.editor"));
    ASSERT_TRUE(controller->preferences().previewExcludedBundleIDs);
    // Looks at the stored bytes rather than the decoded preferences, so the key name, the array
    // form and the compact spacing all matter here.
    const auto stored = defaults->data(WindowSwitcherController::preferencesKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("\"previewExcludedBundleIDs\":[\"org.editor\"]"));
    EXPECT_EQ(hidden.rowIdentifiers(), QStringList{QStringLiteral("org.editor")});
    EXPECT_EQ(excluded.rowIdentifiers(), QStringList{QStringLiteral("org.editor")});

    // Adding it again changes nothing but still stores and clears the message.
    hidden.add(QStringLiteral("org.editor"));
    EXPECT_EQ(hidden.rowIdentifiers().size(), 1);
    EXPECT_EQ(controller->message(), std::nullopt);
}

TEST_F(SwitcherApplicationRuleSectionTest, AChosenDesktopEntryIsAddedByItsIdAndAnUnusableOneExplains) {
    QTemporaryDir root;
    // The folders have to exist first, because opening a QFile for writing does not create missing
    // parents.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("applications/vendor")));
    // The QFile closes when the lambda returns, so the content is on disk before the section reads
    // the path.
    const auto write = [&](const QString& relative, const QByteArray& content) {
        QFile file(root.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // The identifier comes from the path below applications: the slash becomes a dash and the
    // suffix is dropped, so vendor/editor.desktop gives vendor-editor.
    const QString good = write(QStringLiteral("applications/vendor/editor.desktop"),
                               "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    // It has the right suffix but no [Desktop Entry] group, so the name alone must not be enough.
    const QString notAnEntry = write(QStringLiteral("notes.desktop"), "just some words\n");

    auto controller = make();
    // The chooser callback captures this by reference, so each assignment below sets what the next
    // choice returns. An empty value stands for a cancelled dialog, which is the first case tried.
    std::optional<QString> answer;
    QString askedWith;
    SwitcherApplicationRuleSection section(*controller, Rule::exclude, [&](const QString& prompt) {
        askedWith = prompt;
        return answer;
    });

    section.chooseApplication();
    EXPECT_EQ(askedWith, QStringLiteral("Exclude Application"));
    EXPECT_TRUE(controller->preferences().excludedBundleIDs.isEmpty()) << "cancelling changes nothing";
    EXPECT_EQ(section.alert(), nullptr);

    // wait() counts only signals that arrive while it is waiting. The section must therefore
    // finish after chooseApplication() has returned, or the wait would time out.
    QSignalSpy finished(&section, &SwitcherApplicationRuleSection::choosingFinished);
    answer = good;
    section.chooseApplication();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(controller->preferences().excludedBundleIDs, QSet<QString>{QStringLiteral("vendor-editor")});
    EXPECT_EQ(section.selectionError(), std::nullopt);

    // A file with the wrong content and a path that does not exist end in the same message.
    for (const QString& path : {notAnEntry, root.filePath(QStringLiteral("missing.desktop"))}) {
        answer = path;
        section.chooseApplication();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(section.selectionError(), SwitcherApplicationRuleSection::selectionFailure);
        ASSERT_NE(section.alert(), nullptr);
        EXPECT_EQ(section.alert()->windowTitle(), QStringLiteral("Couldn’t Choose Application"));
        EXPECT_EQ(section.alert()->text(), SwitcherApplicationRuleSection::selectionFailure);
        // Clearing the error makes the next round produce its own instead of finding a leftover
        // one.
        section.dismissSelectionError();
        EXPECT_EQ(section.selectionError(), std::nullopt);
        settle();
    }
    // Only vendor-editor from the successful choice remains; neither failure added or removed
    // anything.
    EXPECT_EQ(controller->preferences().excludedBundleIDs.size(), 1);
}

} // namespace
} // namespace talvorn
