#pragma once

#include "TALVORN/files/shelf/ShelfFileTool.h"
#include "TALVORN/files/shelf/ShelfOutputDestinationReceipt.h"
#include "TALVORN/files/shelf/ShelfOutputSource.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;

namespace talvorn {

class ShelfController;

// What the user reviews before a tool's output goes on the Shelf: the output offered and the Shelf
// as they both stood when "Add to Shelf…" was pressed.
struct ShelfOutputReview {
    QUuid id = QUuid::createUuid();
    std::shared_ptr<ShelfOutputSource> source;
    ShelfOutputReceipt receipt;
    ShelfOutputDestinationReceipt destination;
};

// The review sheet: the output, the collection it goes to and what a reference means. Only its
// buttons and a success close it; Cancel also cancels its own transfer (never another Shelf
// operation), and a result it no longer waits for is ignored. Main thread.
class ShelfOutputReviewView final : public QDialog {
public:
    ShelfOutputReviewView(ShelfOutputReview review, ShelfController& shelf, std::function<void()> enable,
                          std::function<void()> succeeded, QWidget* parent = nullptr);
    ~ShelfOutputReviewView() override;

    const ShelfOutputReview& review() const { return m_review; }
    QComboBox* collectionPicker() const { return m_picker; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    std::optional<QUuid> chosenCollection() const;
    bool isTransferring() const { return m_transfer.has_value(); }
    QString errorText() const;
    QString retentionText() const;
    // The texts of the sheet's rows that show, top to bottom, for tests.
    QStringList shownTexts() const;

    void confirm();
    void cancel();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(const QUuid& operation, const std::expected<QUuid, QString>& result);
    void cancelIfRunning();
    void refresh();

    ShelfOutputReview m_review;
    QPointer<ShelfController> m_shelf;
    std::function<void()> m_enable;
    std::function<void()> m_succeeded;
    std::optional<QUuid> m_transfer;
    std::optional<QString> m_error;
    bool m_closing = false;
    QComboBox* m_picker;
    QLabel* m_retention;
    QWidget* m_progress;
    QWidget* m_errorLine;
    QLabel* m_errorText;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

// "Add to Shelf…" beside a tool's finished output: takes both receipts and opens the review over
// its window, or says in an alert why it can't. Always enabled. Main thread.
class ShelfOutputButton final : public QPushButton {
public:
    struct Dependencies {
        ShelfController& shelf;
        // The application's output sources, in their order.
        std::function<QList<std::shared_ptr<ShelfOutputSource>>()> sources;
        // Switches the Shelf module on.
        std::function<void()> enableShelf = {};
        // Shows the Shelf page with the main window in front, after an output was added.
        std::function<void()> showShelf = {};
        // Tells why no review opened: title, message. Null: a message box.
        std::function<void(const QString&, const QString&)> alert = {};
    };

    ShelfOutputButton(ShelfFileTool tool, Dependencies dependencies, QWidget* parent = nullptr);

    ShelfFileTool tool() const { return m_tool; }
    // The review shown, or null.
    ShelfOutputReviewView* review() const { return m_review; }
    void prepareReview();

private:
    ShelfFileTool m_tool;
    Dependencies m_dependencies;
    QPointer<ShelfController> m_shelf;
    QPointer<ShelfOutputReviewView> m_review;
};

} // namespace talvorn
