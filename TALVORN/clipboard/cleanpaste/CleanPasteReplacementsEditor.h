#pragma once

#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QVBoxLayout;

namespace talvorn {

class CleanPasteController;
class KitBorderedButton;
class KitTextField;

// The body of the "Your Replacements" sheet: one editor row per find-and-replace rule, each change
// stored at once through the controller, and the button that adds a rule. Rows are made again only
// when rules come or go, so the field being typed in keeps its focus.
class CleanPasteReplacementsEditor final : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QUuid id;
        QCheckBox* isOn = nullptr;
        KitTextField* find = nullptr;
        KitTextField* replace = nullptr;
        QCheckBox* isPattern = nullptr;
        QAbstractButton* remove = nullptr;
    };

    explicit CleanPasteReplacementsEditor(CleanPasteController& cleaner, QWidget* parent = nullptr);

    const QList<Row>& rows() const { return m_rows; }
    KitBorderedButton* addButton() const { return m_add; }
    bool showsEmptyRow() const;

private:
    void rebuild();
    void refreshValues();

    CleanPasteController& m_cleaner;
    QVBoxLayout* m_column;
    QWidget* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    QList<Row> m_rows;
    KitBorderedButton* m_add;
};

} // namespace talvorn
