#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QListWidget;

class QPlainTextEdit;
class QStackedWidget;

namespace talvorn {

class KitSearchField;
class KitText;
class NotesController;
class V2Button;
class V3IconButton;

// The Notes page: the list of notes with search and context menus on the left, the selected note's
// date, pin, copy and Trash buttons and its plain-text editor on the right. Every edit goes to the
// controller, which saves it shortly after typing pauses. Main thread.
class NotesPage final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        NotesController& notes;
        // Shows the file selected in the file manager; none: no such item.
        std::function<void(const QString& path)> reveal;
    };

    static constexpr int listWidth = 280;

    explicit NotesPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~NotesPage() override;

    const std::optional<QString>& selection() const { return m_selection; }
    void select(const std::optional<QString>& id);
    // New Note (the header button, Ctrl+Shift+N and the empty state's button).
    void newNote();
    // Asks before the note goes to the Trash; the question is open until answered.
    void confirmMoveToTrash(const QString& id);
    QMessageBox* confirmation() const { return m_confirmation; }

    QListWidget* list() const { return m_list; }
    KitSearchField* searchField() const { return m_search; }
    QPlainTextEdit* editor() const { return m_editor; }
    KitText* hint() const { return m_hint; }
    KitText* messageText() const { return m_message; }
    KitText* dateText() const { return m_date; }
    V3IconButton* pinButton() const { return m_pin; }
    // Whether the empty state ("Write something down") fills the detail pane.
    bool showsEmptyState() const;
    // The context menu of a row, as the list shows it.
    void fillRowMenu(class QMenu& menu, const QString& id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshList();
    void refreshDetail();
    void selectFirst();

    Dependencies m_dependencies;
    std::optional<QString> m_selection;
    // The note the editor was built for: another selection builds it anew.
    std::optional<QString> m_editing;
    KitSearchField* m_search = nullptr;
    QListWidget* m_list = nullptr;
    KitText* m_hint = nullptr;
    KitText* m_message = nullptr;
    QStackedWidget* m_detail = nullptr;
    KitText* m_date = nullptr;
    V3IconButton* m_pin = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPointer<QMessageBox> m_confirmation;
    bool m_refreshing = false;
};

} // namespace talvorn
