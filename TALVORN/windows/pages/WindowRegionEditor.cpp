/*
 * Edits a region held as fractions of the display through text fields in percent. Each change of
 * text runs read(), which copies all fields into m_region and lets WindowRegionList decide whether
 * Save is enabled. Only save() hands the region to the callback; cancelling drops the copy.
 */
#include "TALVORN/windows/pages/WindowRegionEditor.h"

#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WindowRegionList.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace talvorn {

WindowRegionEditor::WindowRegionEditor(SavedWindowRegion region, Save save, QWidget* parent)
    : QDialog(parent), m_region(std::move(region)), m_onSave(std::move(save)) {
    setObjectName(QStringLiteral("windowRegionEditor"));
    setWindowTitle(QStringLiteral("Custom Region"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(WindowPageText::title(QStringLiteral("Custom Region")));

    auto* form = new QFormLayout;
    m_name = new QLineEdit(m_region.name);
    m_name->setAccessibleName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), m_name);
    const QLocale locale;
    const double values[] = {m_region.region.x, m_region.region.y, m_region.region.width, m_region.region.height};
    const QString titles[] = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                              QStringLiteral("Height")};
    // Field order is left, top, width, height, and read() relies on the same order.
    for (int i = 0; i < 4; ++i) {
        // Fractions become percent with at most 8 significant digits in the user's locale: 0.15
        // shows as 15, and a third as 33.333333 with the local decimal sign.
        auto* field = new QLineEdit(locale.toString(values[i] * 100, 'g', 8));
        field->setAccessibleName(titles[i]);
        form->addRow(titles[i], field);
        m_fields.append(field);
        connect(field, &QLineEdit::textChanged, this, &WindowRegionEditor::read);
    }
    column->addLayout(form);
    column->addWidget(WindowPageText::caption(
        QStringLiteral("Use 0–100%. Width and height must be at least 5%, and the region must stay within the display.")));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(m_save);
    column->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &WindowRegionEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, &WindowRegionEditor::read);
    // Sets the first state of Save. It has to wait until now because read() uses all four fields
    // and the button.
    read();
}

// Rereads everything whichever field changed, so m_region always matches the text on screen once
// it returns.
void WindowRegionEditor::read() {
    m_region.name = m_name->text();
    // Numbers are read in the user's locale; anything else leaves the value unusable and Save off.
    const QLocale locale;
    double* targets[] = {&m_region.region.x, &m_region.region.y, &m_region.region.width, &m_region.region.height};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // "25" becomes 0.25. Empty or unreadable text becomes NaN instead of keeping the last good
        // number, so an outdated value cannot be saved unnoticed.
        const double percent = locale.toDouble(m_fields[i]->text().trimmed(), &ok);
        *targets[i] = ok ? percent / 100 : std::numeric_limits<double>::quiet_NaN();
    }
    m_save->setEnabled(WindowRegionList::canSave(m_region));
}

void WindowRegionEditor::save() {
    // save() is public and can be called without the button, so the check is repeated here.
    if (!WindowRegionList::canSave(m_region))
        return;
    // The callback is optional and runs before the dialog closes, while m_region is certain to
    // exist.
    if (m_onSave)
        m_onSave(m_region);
    accept();
}

} // namespace talvorn
