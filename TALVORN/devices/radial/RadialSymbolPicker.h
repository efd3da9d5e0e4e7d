#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace talvorn {

class KitText;

// One group of the picker's icons: its title and its symbol names in order.
struct RadialSymbolGroup {
    QString title;
    QStringList symbols;
    friend bool operator==(const RadialSymbolGroup&, const RadialSymbolGroup&) = default;
};

class RadialSymbolPopup;

// The slice editor's icon chooser: a button showing the slice's icon and "Change Icon…" that opens a
// popup with a search field and the fixed icon groups; clicking an icon hands its name to `picked` and
// closes the popup. It stores nothing; the search text stays while the picker exists.
class RadialSymbolPicker final : public QWidget {
    Q_OBJECT

public:
    explicit RadialSymbolPicker(const QString& symbol, QWidget* parent = nullptr);
    ~RadialSymbolPicker() override;

    // The six groups, 91 names in all, built once.
    static const QList<RadialSymbolGroup>& iconGroups();
    // The words shown for a symbol: its components without "fill", "filled" and "circle" (unless the
    // name starts with that component), joined by spaces.
    static QString readableName(const QString& symbol);
    // The groups and icons whose every query word is in the icon's readable name or its group's title
    // (case-insensitively); all of them for a query of no words.
    static QList<RadialSymbolGroup> filteredGroups(const QString& query);

    QString symbol() const { return m_symbol; }
    // The icon highlighted and shown on the button.
    void setSymbol(const QString& symbol);
    QString query() const { return m_query; }

    QAbstractButton* button() const { return m_button; }
    // Null until first opened.
    RadialSymbolPopup* popup() const { return m_popup; }
    void openPopup();

Q_SIGNALS:
    void picked(const QString& symbol);

private:
    friend class RadialSymbolPopup;
    void refreshButton();

    QString m_symbol;
    QString m_query;
    QAbstractButton* m_button;
    RadialSymbolPopup* m_popup = nullptr;
};

// The picker's popup: the search field, then each matching group's title over its eight-column grid,
// or "No icon matches …" when none does.
class RadialSymbolPopup final : public QFrame {
    Q_OBJECT

public:
    explicit RadialSymbolPopup(RadialSymbolPicker& picker);

    QLineEdit& searchField() const { return *m_search; }
    // The icon cells shown now, in order; each is named by its readable name and carries its symbol
    // name as the "symbol" property.
    QList<QAbstractButton*> cells() const;
    KitText* emptyText() const { return m_empty; }
    void rebuild();

private:
    RadialSymbolPicker& m_picker;
    QLineEdit* m_search;
    QWidget* m_groups;
    QVBoxLayout* m_groupsLayout;
    KitText* m_empty;
};

} // namespace talvorn
