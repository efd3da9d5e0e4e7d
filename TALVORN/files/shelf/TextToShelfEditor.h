#pragma once

#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talvorn {

class ShelfController;

// "Add Text to Shelf": keeps a text-action result as a text item, under a title the user types, in
// the collection chosen. It follows the Shelf while open (collections added or removed, the Shelf
// turning off or busy) and closes only by its buttons; a failed add leaves everything entered.
class TextToShelfEditor final : public QDialog {
    Q_OBJECT

public:
    TextToShelfEditor(ShelfController& shelf, QString text, QWidget* parent = nullptr);

    static constexpr int sheetWidth = 540;

    QLineEdit* titleField() const { return m_title; }
    QComboBox* collectionPicker() const { return m_collections; }
    QLabel* note() const { return m_note; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* addButton() const { return m_add; }
    std::optional<QUuid> collectionID() const;
    void add();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QPointer<ShelfController> m_shelf;
    QString m_text;
    QLineEdit* m_title = nullptr;
    QComboBox* m_collections = nullptr;
    QLabel* m_note = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace talvorn
