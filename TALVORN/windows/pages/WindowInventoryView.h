#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class WindowModelHost;
class KitSearchField;
class ManagedWindowRow;

// The other applications' windows on screen, as the model last read them, with a search by words and
// a row of actions for each. Only the search is its own; it starts empty and is never stored. Main
// thread.
class WindowInventoryView final : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the view.
    WindowInventoryView(WindowManagementModel& model, TalvornModule module, QWidget* parent = nullptr);
    ~WindowInventoryView() override;

    // The windows of `windows` whose owner name, a space and title contain every word of `search`
    // (case and accents aside, in any order), in their order; all of them for a search without words.
    static QList<WindowSnapshot> filteredWindows(const QList<WindowSnapshot>& windows, const QString& search);
    // "%1 of %2 windows" while something is searched for, else "%1 windows".
    static QString countText(qsizetype matching, qsizetype all, bool searching);

    QString search() const { return m_search; }
    void setSearch(const QString& search);

    KitSearchField* searchField() const { return m_searchField; }
    QLabel* count() const { return m_count; }
    QAbstractButton* refreshButton() const { return m_refresh; }
    // The text shown in place of rows (the module off, no windows, nothing found); empty with rows.
    QString placeholder() const { return m_placeholder; }
    QList<ManagedWindowRow*> rows() const { return m_rows; }
    // "Updated …" when the model has refreshed once; hidden before.
    QLabel* updated() const { return m_updated; }

private:
    void rebuild();

    WindowManagementModel& m_model;
    TalvornModule m_module;
    WindowModelHost* m_host;
    QString m_search;
    QLabel* m_count;
    QAbstractButton* m_refresh;
    KitSearchField* m_searchField;
    QVBoxLayout* m_listLayout;
    QPointer<QWidget> m_list;
    QString m_placeholder;
    QList<ManagedWindowRow*> m_rows;
    QLabel* m_updated;
};

} // namespace talvorn
