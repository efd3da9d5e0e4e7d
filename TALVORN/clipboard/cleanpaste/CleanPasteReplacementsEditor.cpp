/*
 * Builds the widget in which find-and-replace rules are edited, one row of controls per rule, with
 * an explanatory row while there are none. The controller's options hold the rules and the widgets
 * mirror them. An edit goes out by rule id through the static functions of CleanPastePageV2, and
 * optionsChanged brings the stored state back, which either refreshes the existing controls or
 * makes the rows anew. Rule values enter the controls in refreshValues alone, so a new control
 * needs a line there as well as in rebuild.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteReplacementsEditor.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Keeps the list order, so comparing two results shows a reordering as well as an added or removed
// rule.
QList<QUuid> idsOf(const QList<CleanPasteReplacement>& rules) {
    QList<QUuid> ids;
    for (const CleanPasteReplacement& rule : rules)
        ids.append(rule.id);
    return ids;
}

} // namespace

CleanPasteReplacementsEditor::CleanPasteReplacementsEditor(CleanPasteController& cleaner, QWidget* parent)
    : QWidget(parent)
    , m_cleaner(cleaner)
    , m_column(new QVBoxLayout(this))
    , m_empty(new V3OptionRow(QStringLiteral("None yet"),
                              QStringLiteral("For example, replace “ -- ” with “ – ”, or remove “Sent from my phone”"), nullptr))
    , m_list(new QWidget)
    , m_listColumn(new QVBoxLayout(m_list))
    , m_add(new KitBorderedButton(QStringLiteral("Add Replacement"), KitBorderedButton::Size::small)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(8);
    m_column->addWidget(m_empty);
    m_column->addWidget(m_list);
    m_column->addWidget(new KitDivider);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addStretch();
    m_column->addLayout(buttons);
    connect(m_add, &QAbstractButton::clicked, this, [this] { CleanPastePageV2::addReplacement(m_cleaner); });
    // With rows A, B, a stored list A, B refreshes the values in place, while B, A or A alone or
    // A, B, C makes the rows again.
    connect(&m_cleaner, &CleanPasteController::optionsChanged, this, [this] {
        QList<QUuid> shown;
        for (const Row& row : std::as_const(m_rows))
            shown.append(row.id);
        if (shown != idsOf(m_cleaner.options().replacements))
            rebuild();
        else
            refreshValues();
    });
    // The signal reports later changes, so rules that are already stored get their rows here.
    rebuild();
}

// isHidden looks at this row's own flag, so the answer holds even while the editor itself is not
// on screen, where isVisible would be false.
bool CleanPasteReplacementsEditor::showsEmptyRow() const {
    return !m_empty->isHidden();
}

void CleanPasteReplacementsEditor::rebuild() {
    // takeAt hands over the layout item but leaves the widget alive, so both are disposed of. The
    // widget goes through deleteLater because the click of a row's own remove button may still be
    // running when its removal leads here.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_rows.clear();
    const QList<CleanPasteReplacement>& rules = m_cleaner.options().replacements;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        // The handlers capture the id and not the index: once rule 0 of three is removed, index 1
        // means what used to be rule 2.
        const QUuid id = rules.at(i).id;
        // Three rules get two dividers, none above the first.
        if (i > 0)
            m_listColumn->addWidget(new KitDivider);
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        Row controls{id};
        controls.isOn = new QCheckBox;
        controls.isOn->setAccessibleName(QStringLiteral("On"));
        controls.find = new KitTextField(QStringLiteral("Find"), QStringLiteral("Find"));
        controls.replace = new KitTextField(QStringLiteral("Replace with"), QStringLiteral("Replace with"));
        controls.isPattern = new QCheckBox(QStringLiteral("Pattern"));
        controls.remove = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Remove this replacement"),
                                           KitSystemColors::secondaryLabel());
        row->addWidget(controls.isOn);
        row->addWidget(controls.find, 1);
        row->addWidget(new SymbolTile(QStringLiteral("arrow.right"), 12, KitSystemColors::tertiaryLabel(), QSizeF(16, 16)));
        row->addWidget(controls.replace, 1);
        row->addWidget(controls.isPattern);
        row->addWidget(controls.remove);
        // Each edit is stored at once; a rule removed meanwhile takes no writes.
        connect(controls.isOn, &QCheckBox::toggled, this, [this, id](bool on) {
            CleanPastePageV2::updateReplacement(m_cleaner, id, [on](CleanPasteReplacement& rule) { rule.isOn = on; });
        });
        connect(controls.isPattern, &QCheckBox::toggled, this, [this, id](bool on) {
            CleanPastePageV2::updateReplacement(m_cleaner, id, [on](CleanPasteReplacement& rule) { rule.isPattern = on; });
        });
        // textEdited reports typing and not setText, so refreshValues can fill the fields without
        // writing back to the controller.
        connect(controls.find, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            CleanPastePageV2::updateReplacement(m_cleaner, id, [&text](CleanPasteReplacement& rule) { rule.find = text; });
        });
        connect(controls.replace, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            CleanPastePageV2::updateReplacement(m_cleaner, id, [&text](CleanPasteReplacement& rule) { rule.replace = text; });
        });
        connect(controls.remove, &QAbstractButton::clicked, this, [this, id] { CleanPastePageV2::removeReplacement(m_cleaner, id); });
        m_listColumn->addWidget(line);
        m_rows.append(controls);
    }
    // The new controls hold no rule values yet; this fills them and also sets the empty row, the
    // list and the add button.
    refreshValues();
}

void CleanPasteReplacementsEditor::refreshValues() {
    const QList<CleanPasteReplacement>& rules = m_cleaner.options().replacements;
    for (const Row& row : std::as_const(m_rows)) {
        const auto rule = std::find_if(rules.cbegin(), rules.cend(), [&row](const CleanPasteReplacement& r) { return r.id == row.id; });
        if (rule == rules.cend())
            continue;
        // setChecked emits toggled when the state changes, which would store the value just read
        // as if the user had clicked.
        const QSignalBlocker quietOn(row.isOn);
        const QSignalBlocker quietPattern(row.isPattern);
        row.isOn->setChecked(rule->isOn);
        row.isPattern->setChecked(rule->isPattern);
        // setText moves the cursor to the end and drops the undo history, so equal text is left
        // alone; otherwise typing in the middle of a word would jump when the edit comes back.
        if (row.find->text() != rule->find)
            row.find->setText(rule->find);
        if (row.replace->text() != rule->replace)
            row.replace->setText(rule->replace);
    }
    m_empty->setVisible(rules.isEmpty());
    m_list->setVisible(!rules.isEmpty());
    m_add->setEnabled(rules.size() < CleanPastePageV2::maximumReplacements);
}

} // namespace talvorn
