#pragma once

#include "TALVORN/apps/uninstaller/UninstallReview.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace talvorn {

class UninstallController;

// The sheet that confirms a move: the application, the number of items and every item once more; when
// something may hold the user's own work, Move to Trash waits for an explicit statement. Escape
// cancels; Return does nothing.
class UninstallReviewView final : public QDialog {
    Q_OBJECT

public:
    UninstallReviewView(UninstallController& controller, UninstallReview review, QWidget* parent = nullptr);

    const UninstallReview& review() const { return m_review; }
    QString title() const { return m_title; }
    QCheckBox* dataReviewedBox() const { return m_data; }
    QPushButton* moveButton() const { return m_move; }
    QPushButton* cancelButton() const { return m_cancel; }
    QStringList itemLines() const { return m_lines; }

    static QString titleFor(int count);

private:
    void refresh();

    UninstallController& m_controller;
    UninstallReview m_review;
    QString m_title;
    QStringList m_lines;
    QCheckBox* m_data = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace talvorn
