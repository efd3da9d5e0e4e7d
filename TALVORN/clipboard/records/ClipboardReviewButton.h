#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <optional>

class QMessageBox;

namespace talvorn {

class ClipboardController;

// What the buttons that open a clipboard hand-off review share: enabled only while the chosen records
// can be prepared, re-checked whenever the clipboard's state changes, and an alert that says why a
// preparation failed and is forgotten once it closes. Each button prepares and opens its own review.
class ClipboardReviewButton : public QPushButton {
    Q_OBJECT

public:
    ~ClipboardReviewButton() override;

    virtual bool canPrepare() const = 0;

    const std::optional<QString>& error() const { return m_error; }
    QMessageBox* alert() const;

protected:
    // The button calls refresh() once its own construction is done, since canPrepare() is its own.
    ClipboardReviewButton(const QString& title, ClipboardController& controller, QList<QUuid> ids,
                          QWidget* parent);

    void refresh();
    void showPreparationError(const QString& title, const QString& error);

    ClipboardController& m_controller;
    QList<QUuid> m_ids;

private:
    std::optional<QString> m_error;
    QPointer<QMessageBox> m_alert;
};

} // namespace talvorn
