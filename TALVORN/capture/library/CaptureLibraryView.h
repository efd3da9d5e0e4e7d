#pragma once

#include "TALVORN/capture/library/CaptureDetailsView.h"
#include "TALVORN/capture/library/CaptureItem.h"

#include <QAbstractListModel>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QListView;
class QStackedLayout;

namespace talvorn {

class CaptureLibrary;
class KitSearchField;
namespace platform {
class Trash;
}

// The captures of the library that match a search, newest first, as the library view lists them: one
// row per file, its name, date and size, and a star for a favourite. Follows the library in place.
class CaptureLibraryListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { pathRole = Qt::UserRole + 1, favoriteRole };

    // `library` must outlive the model.
    explicit CaptureLibraryListModel(CaptureLibrary& library, QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const QList<CaptureItem>& listed() const { return m_listed; }
    // The listed row of `path`; -1 when it is not listed.
    int row(const QString& path) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void refresh();

    CaptureLibrary& m_library;
    QString m_query;
    QList<CaptureItem> m_listed;
};

// The captures folder as a list a user works in: search, then for the chosen capture Rename…, Favorite
// and Move to Trash beside the list, and the capture's details below them. Main thread.
class CaptureLibraryView final : public QWidget {
    Q_OBJECT

public:
    static inline const QString emptyText = QStringLiteral("No captures yet. Take a screenshot and it shows here.");
    static inline const QString noMatchText = QStringLiteral("No capture matches. Try another word.");

    struct Dependencies {
        CaptureLibrary& library;
        // Null: captures cannot be moved to the Trash and the button is not shown.
        platform::Trash* trash = nullptr;
        // Asks for a capture's new name, starting from `current`; nothing when cancelled. A text panel
        // when empty.
        std::function<std::optional<QString>(const QString& current)> askName = {};
        // What the details of the chosen capture are given; its library is this one.
        CaptureDetailsView::Dependencies details;
    };

    explicit CaptureLibraryView(Dependencies dependencies, QWidget* parent = nullptr);

    KitSearchField* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    CaptureLibraryListModel* model() const { return m_model; }
    QAbstractButton* renameButton() const { return m_rename; }
    QAbstractButton* favoriteButton() const { return m_favorite; }
    QAbstractButton* trashButton() const { return m_trash; }
    QLabel* messageLabel() const { return m_message; }
    // The details of the chosen capture; null while none is chosen.
    CaptureDetailsView* details() const { return m_details; }
    std::optional<CaptureItem> chosen() const;
    void choose(const QString& path);

    void renameChosen();
    void toggleFavoriteOfChosen();
    void trashChosen();

protected:
    // Shown, the library lists and watches its folder (making it when missing).
    void showEvent(QShowEvent* event) override;

private:
    void refreshActions();
    void showDetails();
    void setMessage(const QString& text);

    Dependencies m_deps;
    KitSearchField* m_search;
    CaptureLibraryListModel* m_model;
    QListView* m_list;
    QLabel* m_empty;
    QAbstractButton* m_rename;
    QAbstractButton* m_favorite;
    QAbstractButton* m_trash;
    QLabel* m_message;
    QWidget* m_detailsHost;
    CaptureDetailsView* m_details = nullptr;
    QString m_chosenPath;
};

} // namespace talvorn
