#include "TALVORN/kit/KitForm.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QGridLayout>

namespace talvorn {

KitForm::KitForm(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    m_grid->setVerticalSpacing(0);
    m_grid->setColumnStretch(1, 1);
}

void KitForm::addRow(const QString& label, QWidget* control, const std::optional<QString>& description) {
    auto* title = new KitText(label, V3Palette::body(), KitSystemColors::label(), this);
    title->setMaxLines(1);
    title->setAlignment(Qt::AlignRight);
    control->setParent(this);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    // Space above every row but the first; a description keeps close to its control.
    if (!m_rows.empty())
        m_grid->addItem(new QSpacerItem(0, rowSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed),
                        m_nextLine++, 0);
    m_grid->addWidget(title, m_nextLine, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(control, m_nextLine++, 1, Qt::AlignVCenter);
    KitText* note = nullptr;
    if (description) {
        note = new KitText(*description, V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
        if (control->accessibleDescription().isEmpty())
            control->setAccessibleDescription(*description);
        m_grid->addItem(new QSpacerItem(0, descriptionSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed),
                        m_nextLine++, 1);
        m_grid->addWidget(note, m_nextLine++, 1);
    }
    m_rows.push_back({title, control, note});
}

} // namespace talvorn
