/*
 * Builds settings rows in a two-column grid and, separately, evens out the label columns of stock
 * QFormLayouts. addRow works from a running grid line rather than the row number, because a row
 * takes up to four lines once its spacers and description are counted. alignColumns is static and
 * uses no KitForm state; it measures the forms it finds under the root, then adjusts them.
 */
#include "TALVORN/kit/KitForm.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QFormLayout>
#include <QGridLayout>

#include <algorithm>
#include <limits>

namespace talvorn {

KitForm::KitForm(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    // The gaps differ, so addRow inserts spacer items instead: 14 above a row, 4 above a
    // description.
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

void KitForm::alignColumns(QWidget& root) {
    const QList<QFormLayout*> forms = root.findChildren<QFormLayout*>();
    // Counts the steps up from a form's widget to the root: 0 for a form set on the root itself, 1
    // on a direct child.
    const auto depth = [&root](const QFormLayout* form) {
        int steps = 0;
        for (const QWidget* widget = form->parentWidget(); widget && widget != &root; widget = widget->parentWidget())
            ++steps;
        return steps;
    };
    int outermost = std::numeric_limits<int>::max();
    int widest = 0;
    for (QFormLayout* form : forms) {
        outermost = std::min(outermost, depth(form));
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                // Clears the minimum an earlier call left, so a repeated call measures afresh.
                item->widget()->setMinimumWidth(0);
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
        }
    }
    // A second pass, since the widest label is known only after every form was measured: hints of
    // 80 and 120 give both labels 120.
    for (QFormLayout* form : forms) {
        form->setHorizontalSpacing(columnSpacing);
        // Side margins would shift a nested form's labels; the shallowest forms keep theirs.
        if (depth(form) > outermost) {
            const QMargins margins = form->contentsMargins();
            form->setContentsMargins(0, margins.top(), 0, margins.bottom());
        }
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                item->widget()->setMinimumWidth(widest);
    }
}

} // namespace talvorn
