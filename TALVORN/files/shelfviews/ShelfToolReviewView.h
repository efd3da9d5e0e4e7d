#pragma once

#include "TALVORN/files/shelf/ShelfFileTool.h"

#include <QDialog>
#include <QHash>
#include <QUuid>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace talvorn {

// The review before Shelf files go to a tool: the chosen items, whether the tool is switched on
// first, what it holds now and what loading replaces. Everything about the tool is the receipt's
// snapshot; the opener's confirm checks the live state and answers with what went wrong, which the
// sheet shows while staying open. Main thread.
class ShelfToolReviewView final : public QDialog {
public:
    // Starts the hand-off, or the sentence why it did not.
    using Confirm = std::function<std::optional<QString>()>;

    ShelfToolReviewView(ShelfToolReviewDraft review, Confirm confirm, QWidget* parent = nullptr);

    const ShelfToolReviewDraft& review() const { return m_review; }
    QString countText() const;
    QString errorText() const;
    QPushButton* confirmButton() const { return m_confirm; }
    // The texts of the sheet's regions, top to bottom, for tests.
    QStringList shownTexts() const;

    void confirm();
    // Shows where the files are now, by item id: a file renamed or moved since it was shelved is named
    // by its current path instead of the one it had then. Items not given keep their line.
    void showCurrentPaths(const QHash<QUuid, QString>& paths);

private:
    ShelfToolReviewDraft m_review;
    Confirm m_onConfirm;
    QLabel* m_count;
    QLabel* m_error;
    QPushButton* m_confirm;
    QHash<QUuid, QLabel*> m_paths;
};

} // namespace talvorn
