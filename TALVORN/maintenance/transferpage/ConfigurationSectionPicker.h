#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;

namespace talvorn {

// Chooses settings sections: "Select All", "Deselect All" and one checkbox per section, two to a row.
// It keeps no selection of its own: it shows the one it is given and hands every change back whole.
class ConfigurationSectionPicker final : public QWidget {
    Q_OBJECT

public:
    using Changed = std::function<void(const QSet<ConfigurationSection>&)>;

    ConfigurationSectionPicker(QList<ConfigurationSection> sections, QSet<ConfigurationSection> selection,
                               bool disabled, Changed changed, QWidget* parent = nullptr);

    QCheckBox* checkBox(ConfigurationSection section) const;
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* deselectAllButton() const { return m_deselectAll; }
    // Grid rows the sections fill.
    int rowCount() const;

private:
    void write(const QSet<ConfigurationSection>& selection);

    QList<ConfigurationSection> m_sections;
    QSet<ConfigurationSection> m_selection;
    Changed m_changed;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
};

} // namespace talvorn
