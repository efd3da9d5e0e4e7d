#include "TALVORN/files/shelfviews/ShelfPanel.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfError.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

ShelfItem textItem(const QString& text) {
    return ShelfItem{QUuid::createUuid(), text, text, 1'000, std::nullopt};
}

ShelfCollection collection(const QString& name, bool kept, QList<ShelfItem> items = {}) {
    return ShelfCollection{QUuid::createUuid(), name, kept, std::move(items)};
}

class ShelfPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, nullptr, [] { return 5'000.0; }});
    }
    ShelfPanel& makePanel() {
        panel = std::make_unique<ShelfPanel>(ShelfPage::Dependencies{*shelf, pasteboard, nullptr, {}, confirm});
        panel->resize(560, 640);
        return *panel;
    }
    int rows() const { return panel->items()->list()->topLevelItemCount(); }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    std::function<bool(const QString&, const QString&, const QString&)> confirm = [](auto&&...) { return true; };
    std::unique_ptr<ShelfController> shelf;
    std::unique_ptr<ShelfPanel> panel;
};

TEST_F(ShelfPanelTest, offThenEmptyThenTheFirstCollectionWithItsRetentionAndAOneSpaceSearchKeepsAll) {
    ShelfPanel& shown = makePanel();
    EXPECT_EQ(shown.state(), ShelfPanel::State::off);
    testing::writeShot(shown, QStringLiteral("shelf-panel-off"));

    shelf->setEnabled(true);
    ASSERT_TRUE(shelf->save({}).has_value());
    EXPECT_EQ(shown.state(), ShelfPanel::State::noCollection);
    EXPECT_EQ(shown.collectionPicker()->itemText(0), QStringLiteral("Choose Collection"));
    testing::writeShot(shown, QStringLiteral("shelf-panel-empty"));

    const ShelfCollection inbox = collection(QStringLiteral("Inbox"), false,
                                             {textItem(QStringLiteral("alpha")), textItem(QStringLiteral("beta"))});
    const ShelfCollection kept = collection(QStringLiteral("Kept"), true, {textItem(QStringLiteral("gamma"))});
    ASSERT_TRUE(shelf->save({inbox, kept}).has_value());
    // The first new collection of the list is the one shown.
    EXPECT_EQ(shown.state(), ShelfPanel::State::collection);
    EXPECT_EQ(shown.shownCollection(), inbox.id);
    EXPECT_EQ(shown.retentionText(), QStringLiteral("Temporary items · cleared when TALVORN quits"));
    EXPECT_EQ(rows(), 2);
    shown.items()->setQuery(QStringLiteral(" "));
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(shown.emptyText().isEmpty());
    shown.items()->setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(shown.emptyText().contains(QStringLiteral("No Matching Items")));
    shown.items()->setQuery(QStringLiteral("alp"));
    shown.items()->selectRows({0});
    testing::writeShot(shown, QStringLiteral("shelf-panel-collection"));

    // While an operation runs, the header and the add buttons are off and the search is not.
    const QUuid operation = shelf->beginOperation();
    EXPECT_FALSE(shown.collectionPicker()->isEnabled());
    EXPECT_FALSE(shown.items()->newCollectionButton()->isEnabled());
    EXPECT_FALSE(shown.items()->addTextButton()->isEnabled());
    EXPECT_FALSE(shown.items()->addFilesButton()->isEnabled());
    EXPECT_TRUE(shown.items()->searchField()->isEnabled());
    shelf->finishOperation(operation, std::nullopt);
    EXPECT_TRUE(shown.items()->newCollectionButton()->isEnabled());
    EXPECT_TRUE(shown.items()->addTextButton()->isEnabled());
    EXPECT_TRUE(shown.items()->addFilesButton()->isEnabled());

    // Another collection: search and selection start over.
    const int index = shown.collectionPicker()->findData(kept.id);
    shown.collectionPicker()->setCurrentIndex(index);
    emit shown.collectionPicker()->activated(index);
    EXPECT_EQ(shown.shownCollection(), kept.id);
    EXPECT_TRUE(shown.items()->searchField()->text().isEmpty());
    EXPECT_EQ(shown.retentionText(), QStringLiteral("Items kept after restarting TALVORN"));
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(shown.items()->list()->selectedItems().isEmpty());

    ASSERT_TRUE(shelf->remove({shelf->collections().at(1).items.first().id}, kept.id).has_value());
    EXPECT_TRUE(shown.emptyText().contains(QStringLiteral("This Collection Is Empty")));

    // "Choose Collection" stays until the collections change.
    shown.collectionPicker()->setCurrentIndex(0);
    emit shown.collectionPicker()->activated(0);
    EXPECT_EQ(shown.state(), ShelfPanel::State::noCollection);
    shelf->requestCollection(QUuid::createUuid());
    EXPECT_EQ(shown.state(), ShelfPanel::State::noCollection);
    // A request for a stored one shows it.
    shelf->requestCollection(kept.id);
    EXPECT_EQ(shown.shownCollection(), kept.id);

    // Removing the shown collection falls back to the first remaining one, with none to choosing.
    shown.items()->removeCollection();
    EXPECT_EQ(shown.shownCollection(), inbox.id);
    shown.items()->removeCollection();
    EXPECT_EQ(shown.state(), ShelfPanel::State::noCollection);
}

TEST_F(ShelfPanelTest, oneSelectedItemShowsItsDetailAndTheDropLabelAddsToTheShownCollection) {
    shelf->setEnabled(true);
    const QString path = QStringLiteral("/home/me/Documents/Quarterly report.pdf");
    const ShelfItem file{QUuid::createUuid(), QStringLiteral("Quarterly report.pdf"),
                         ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), 11, 1'700'000'000, 0, false},
                         1'000, std::nullopt};
    const ShelfItem link{QUuid::createUuid(), QStringLiteral("Release notes"), QUrl(QStringLiteral("https://example.org/notes")),
                         1'000, std::nullopt};
    const ShelfCollection inbox = collection(QStringLiteral("Inbox"), false,
                                             {textItem(QStringLiteral("alpha")), link, file});
    const ShelfCollection kept = collection(QStringLiteral("Kept"), true);
    ASSERT_TRUE(shelf->save({inbox, kept}).has_value());
    ShelfPanel& shown = makePanel();
    shown.show();
    ASSERT_EQ(rows(), 3);

    struct Case {
        QList<int> rows;
        QString title, content;
        bool open, reveal;
    };
    for (const Case& c : {Case{{0}, QStringLiteral("alpha"), QStringLiteral("alpha"), false, false},
                          Case{{1}, QStringLiteral("Release notes"), QStringLiteral("https://example.org/notes"), true, false},
                          Case{{0, 1}, {}, {}, false, false},
                          Case{{2}, QStringLiteral("Quarterly report.pdf"), path, true, true}}) {
        shown.items()->selectRows(c.rows);
        EXPECT_EQ(shown.detail()->isVisible(), !c.title.isEmpty()) << c.rows.size();
        EXPECT_EQ(shown.detailTitle(), c.title);
        EXPECT_EQ(shown.detailContent(), c.content);
        EXPECT_EQ(shown.openItemButton()->isVisibleTo(&shown), c.open && !c.title.isEmpty()) << c.title.toStdString();
        EXPECT_EQ(shown.revealItemButton()->isVisibleTo(&shown), c.reveal) << c.title.toStdString();
    }
    testing::writeShot(shown, QStringLiteral("shelf-panel-detail"));
    EXPECT_EQ(shown.countText(), QStringLiteral("1 selected · 3 items"));
    shown.items()->selectRows({0, 1});
    EXPECT_EQ(shown.countText(), QStringLiteral("2 selected · 3 items"));
    // Two of them to the other collection: they leave this one, and the selection with them.
    ASSERT_TRUE(shown.items()->moveButton()->isEnabled());
    shown.items()->moveSelected(kept.id);
    EXPECT_EQ(shelf->collections().at(1).items.size(), 2);
    EXPECT_EQ(shown.countText(), QStringLiteral("0 selected · 1 item"));
    EXPECT_FALSE(shown.items()->moveButton()->isEnabled()) << "nothing selected";
    ASSERT_TRUE(shelf->moveItems({shelf->collections().at(1).items.at(0).id, shelf->collections().at(1).items.at(1).id},
                                 kept.id, inbox.id));
    ASSERT_EQ(rows(), 3);
    shown.items()->selectRows({2});
    // While an operation runs the original can't be shown from here.
    const QUuid operation = shelf->beginOperation();
    EXPECT_FALSE(shown.revealItemButton()->isEnabled());
    shelf->finishOperation(operation, std::nullopt);
    EXPECT_TRUE(shown.revealItemButton()->isEnabled());
    // A search that hides the item hides its detail.
    shown.items()->setQuery(QStringLiteral("alpha"));
    EXPECT_FALSE(shown.detail()->isVisible());
    shown.items()->setQuery({});

    // Dropped on the label: to the collection shown, not the first one.
    const int index = shown.collectionPicker()->findData(kept.id);
    shown.collectionPicker()->setCurrentIndex(index);
    emit shown.collectionPicker()->activated(index);
    QMimeData dropped;
    dropped.setText(QStringLiteral("a dropped note"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.dropLabel(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.dropLabel(), &drop);
    ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy() && shelf->collections().at(1).items.size() == 1; }, 10'000));
    EXPECT_EQ(std::get<QString>(shelf->collections().at(1).items.first().payload), QStringLiteral("a dropped note"));
    EXPECT_EQ(shelf->collections().at(0).items.size(), 3);
}

TEST_F(ShelfPanelTest, aFirstAppearanceAppliesAStoredRequestAndUnreadableDataAsksForAttention) {
    shelf->setEnabled(true);
    const ShelfCollection first = collection(QStringLiteral("First"), false);
    const ShelfCollection second = collection(QStringLiteral("Second"), false, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(shelf->save({first, second}).has_value());
    shelf->requestCollection(second.id);
    ShelfPanel& shown = makePanel();
    EXPECT_EQ(shown.shownCollection(), second.id);
    EXPECT_EQ(rows(), 1);

    ASSERT_TRUE(defaults.setValue(ShelfController::archiveKey, QByteArray("not a shelf")).has_value());
    auto unreadable = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, nullptr, [] { return 5'000.0; }});
    unreadable->setEnabled(true);
    ShelfPanel attention(ShelfPage::Dependencies{*unreadable, pasteboard, nullptr, {}, confirm});
    attention.resize(560, 640);
    EXPECT_EQ(attention.state(), ShelfPanel::State::attention);
    testing::writeShot(attention, QStringLiteral("shelf-panel-attention"));
    // Off wins over attention.
    unreadable->setEnabled(false);
    EXPECT_EQ(attention.state(), ShelfPanel::State::off);
}

} // namespace
} // namespace talvorn
