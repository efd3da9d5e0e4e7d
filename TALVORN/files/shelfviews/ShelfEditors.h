#pragma once

#include "TALVORN/files/shelf/ShelfCollection.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talvorn {

class KitSegmentedControl;
class ShelfController;

// The sheet that names a new collection or renames an existing one and sets whether its items stay
// after a restart. It edits a private copy and hands the whole copy to the controller on save, which
// refuses it when the collection changed meanwhile; the sheet then stays open with the reason.
// Escape or Cancel stores nothing. Main thread.
class ShelfCollectionEditor final : public QDialog {
public:
    ShelfCollectionEditor(ShelfController& shelf, std::optional<ShelfCollection> original, QWidget* parent = nullptr);

    // A name that is not blank and has at most 60 perceived characters, spaces included.
    static bool isValidName(const QString& name);

    const ShelfCollection& draft() const { return m_draft; }
    QLineEdit* nameField() const { return m_name; }
    QCheckBox* keepToggle() const { return m_keep; }
    QPushButton* saveButton() const { return m_save; }
    QString explanationText() const;
    QString errorText() const;

    void save();

private:
    void refresh();

    QPointer<ShelfController> m_shelf;
    std::optional<ShelfCollection> m_original;
    ShelfCollection m_draft;
    QLineEdit* m_name;
    QCheckBox* m_keep;
    QLabel* m_explanation;
    QLabel* m_error;
    QPushButton* m_save;
};

// The sheet that adds one typed text or web link to a collection. It never reads the clipboard and
// never opens the link; an unparsable or unsafe link is refused, never kept as text instead.
class ShelfTextEditor final : public QDialog {
public:
    ShelfTextEditor(ShelfController& shelf, QUuid collection, std::function<double()> now = {}, QWidget* parent = nullptr);

    // The item the fields make now, when it may be added.
    std::optional<ShelfItem> item() const;

    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* textField() const { return m_text; }
    KitSegmentedControl* kindPicker() const { return m_kind; }
    QPushButton* addButton() const { return m_add; }
    QString hintText() const;
    QString errorText() const;
    void setLinkMode(bool link);

    void add();

private:
    void refresh();

    QPointer<ShelfController> m_shelf;
    QUuid m_collection;
    std::function<double()> m_now;
    bool m_isLink = false;
    QLineEdit* m_title;
    KitSegmentedControl* m_kind;
    QPlainTextEdit* m_text;
    QLabel* m_hint;
    QLabel* m_error;
    QPushButton* m_add;
};

} // namespace talvorn
