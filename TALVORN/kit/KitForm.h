#pragma once

#include <QWidget>
#include <optional>
#include <vector>

class QGridLayout;

namespace talvorn {

class KitText;

// A settings form: rows of a label and a control, the labels in one column and aligned to its trailing
// edge so every control starts at the same place, an optional description in the secondary colour under
// a row's control (wrapping with the width). A control without an accessible name of its own is named
// by its label, and described by its description.
class KitForm final : public QWidget {
public:
    static constexpr int columnSpacing = 12;
    static constexpr int rowSpacing = 14;
    static constexpr int descriptionSpacing = 4;

    explicit KitForm(QWidget* parent = nullptr);

    // Lines up the stock forms (QFormLayout) inside `root`, nested ones included, so their controls start
    // at one x position: every label takes the widest label's width, the column spacing is the kit's,
    // and a form nested in another's spanning row starts at that form's leading edge. Call again after
    // a nested form is replaced.
    static void alignColumns(QWidget& root);

    // Appends a row; the form takes over `control`.
    void addRow(const QString& label, QWidget* control, const std::optional<QString>& description = {});

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    KitText* labelAt(int row) const { return m_rows.at(row).label; }
    QWidget* controlAt(int row) const { return m_rows.at(row).control; }
    // None for a row without a description.
    KitText* descriptionAt(int row) const { return m_rows.at(row).description; }

private:
    struct Row {
        KitText* label;
        QWidget* control;
        KitText* description;
    };

    QGridLayout* m_grid;
    int m_nextLine = 0;
    std::vector<Row> m_rows;
};

} // namespace talvorn
