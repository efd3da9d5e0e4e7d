#include "TALVORN/maintenance/transferpage/ConfigurationSectionPicker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

ConfigurationSectionPicker::ConfigurationSectionPicker(QList<ConfigurationSection> sections,
                                                       QSet<ConfigurationSection> selection, bool disabled,
                                                       Changed changed, QWidget* parent)
    : QWidget(parent)
    , m_sections(std::move(sections))
    , m_selection(std::move(selection))
    , m_changed(std::move(changed)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* buttons = new QHBoxLayout;
    m_selectAll = new QPushButton(tr("Select All"));
    m_deselectAll = new QPushButton(tr("Deselect All"));
    for (QPushButton* button : {m_selectAll, m_deselectAll}) {
        button->setObjectName(button->text());
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        button->setFont(font);
        button->setEnabled(!disabled);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Only the sections shown: a restore review's "Select All" is that copy's sections, not all twelve.
    connect(m_selectAll, &QPushButton::clicked, this,
            [this] { write(QSet<ConfigurationSection>(m_sections.cbegin(), m_sections.cend())); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { write({}); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(9);
    for (qsizetype index = 0; index < m_sections.size(); ++index) {
        const ConfigurationSection section = m_sections[index];
        // "&" in a title is text, not a mnemonic.
        auto* box = new QCheckBox(configurationSectionTitle(section).replace(QLatin1Char('&'), QStringLiteral("&&")));
        box->setObjectName(configurationSectionName(section));
        box->setChecked(m_selection.contains(section));
        box->setEnabled(!disabled);
        connect(box, &QCheckBox::toggled, this, [this, section](bool on) {
            QSet<ConfigurationSection> next = m_selection;
            if (on)
                next.insert(section);
            else
                next.remove(section);
            write(next);
        });
        grid->addWidget(box, int(index / 2), int(index % 2));
        m_boxes.append(box);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
}

QCheckBox* ConfigurationSectionPicker::checkBox(ConfigurationSection section) const {
    const qsizetype index = m_sections.indexOf(section);
    return index < 0 ? nullptr : m_boxes[index];
}

int ConfigurationSectionPicker::rowCount() const {
    return int((m_sections.size() + 1) / 2);
}

void ConfigurationSectionPicker::write(const QSet<ConfigurationSection>& selection) {
    m_selection = selection;
    for (qsizetype index = 0; index < m_sections.size(); ++index) {
        const QSignalBlocker quiet(m_boxes[index]);
        m_boxes[index]->setChecked(selection.contains(m_sections[index]));
    }
    if (m_changed)
        m_changed(selection);
}

} // namespace talvorn
