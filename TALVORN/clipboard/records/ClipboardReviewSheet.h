#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class ClipboardController;
class ClipboardJob;

// What the reviews of a clipboard hand-off share: the transfer's job followed to its end, the
// destination shown and the review accepted once it succeeded, and a review that, while the job runs,
// only ends by cancelling it and waiting for it to finish. Each review builds its own contents, starts
// its own job and cancels it and resumes history when it goes away.
class ClipboardReviewSheet : public QDialog {
    Q_OBJECT

public:
    ~ClipboardReviewSheet() override;

    bool isWorking() const { return m_work != nullptr; }
    bool succeeded() const { return m_succeeded; }
    virtual bool canConfirm() const = 0;

    virtual void startTransfer() = 0;
    void cancelOrClose();

    QWidget& progressRow() const { return *m_progress; }
    QLabel& messageLabel() const { return *m_message; }
    QPushButton& cancelButton() const { return *m_cancel; }
    QPushButton& confirmButton() const { return *m_confirm; }
    void reject() override;

protected:
    ClipboardReviewSheet(ClipboardController& controller, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;

    // Takes over a started job; its end is handled at once if it has already finished.
    void followJob(std::shared_ptr<ClipboardJob> job);
    virtual void showDestination() = 0;
    virtual void refresh() = 0;

    // Makes the review a modal sheet of that width under its title; answers the layout for its contents.
    QVBoxLayout* frame(int width, const QString& title);
    // The progress row, the controller's message and the buttons, in that order, and the refreshes they
    // need from the controller.
    void addTransferControls(QVBoxLayout& layout, const QString& checking, const QString& confirmTitle);
    // What those controls show now.
    void showTransferState();

    static QLabel* plainLabel(const QString& text, QWidget* parent);
    // A plain label in the warning colour.
    static QLabel* warningLabel(const QString& text, QWidget* parent);

    QPointer<ClipboardController> m_controller;
    std::shared_ptr<ClipboardJob> m_work;
    bool m_succeeded = false;
    bool m_attempted = false;

private:
    void finishTransfer();

    bool m_wantsClose = false;
    QWidget* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace talvorn
