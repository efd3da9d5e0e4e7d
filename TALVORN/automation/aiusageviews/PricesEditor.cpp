/*
 * Shows the prices of the models found in the usage logs and lets the user edit overrides for
 * them. Edits go one way: add(), commit() and the remove buttons change the controller, whose
 * preferencesChanged and usageChanged signals lead back to refresh(), which redraws the model
 * lines and the grid of price fields. The grid is rebuilt only when the set of names changes;
 * otherwise the existing editors get new values. Names serve as keys throughout, both in the
 * stored prices and in the map of editors.
 */
#include "TALVORN/automation/aiusageviews/PricesEditor.h"

#include "TALVORN/automation/aiusageviews/AIUsageOptionsSheet.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/TrimmedNumber.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// This order sets the columns of the grid and the positions in each row's editor list.
// priceField() and refresh() look editors up by int(field), so it has to match the numeric values
// of the enumerators, or a price would land in the wrong field.
constexpr AIUsageController::PriceField fields[] = {AIUsageController::PriceField::input,
                                                    AIUsageController::PriceField::cachedInput,
                                                    AIUsageController::PriceField::output};

double priceOf(const AIPrice& price, AIUsageController::PriceField field) {
    switch (field) {
    case AIUsageController::PriceField::input:
        return price.input;
    case AIUsageController::PriceField::cachedInput:
        return price.cachedInput;
    case AIUsageController::PriceField::output:
        return price.output;
    }
    return 0;
}

// Only spaces and tabs are cut; other white space stays part of the name. "  gpt-6" followed by a
// tab gives start = 2 and end = 7, so five characters remain. For a text of blanks alone start
// runs up to end and the result is empty.
QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// The longest matching override name; among names of one length (they differ only in case) the
// first in code order, so the choice never changes between draws.
std::optional<AIPrice> matchingOverride(const QMap<QString, AIPrice>& prices, const QString& model) {
    std::optional<QString> best;
    for (auto entry = prices.constBegin(); entry != prices.constEnd(); ++entry) {
        // The strict comparison keeps the first of two names of equal length, and QMap walks its
        // keys in sorted order. For the model "claude-opus-4" the override "claude-opus" (11
        // characters) beats "claude" (6).
        if (priceNameMatches(entry.key(), model) && (!best || entry.key().size() > best->size()))
            best = entry.key();
    }
    return best ? std::optional(prices.value(*best)) : std::nullopt;
}

// 0 to 3 fraction digits in the user's locale.
QString fieldText(double value) { return trimmedNumber(value, 3); }

QString amount(double value, const QLocale& locale) {
    // A double holds 15 decimal digits faithfully, so 0.1 is written as 0.1 without binary noise,
    // and the 'g' format drops trailing zeros: 3.0 becomes "3".
    return locale.toString(value, 'g', 15);
}

} // namespace

QString PricesEditor::introduction() {
    return QStringLiteral("Prices come from the public ") + AIUsageOptionsSheet::catalogName()
           + QStringLiteral(" catalog. Add your own here to override one, in US dollars per million tokens. A name "
                            "matches every model that starts with it, e.g. \u201cclaude-opus\u201d or \u201cgpt-6\u201d.");
}

// Builds one line for each distinct model in the usage of both agents. The user's override comes
// first, then the catalog, then "no price". Prices of 3, 0.3 and 15 give "$3 in · $0.3 cached ·
// $15 out" after the model name in an English locale.
QStringList PricesEditor::modelLines(const AIUsageController& usage, const QString& localeName) {
    const QLocale locale = localeName.isEmpty() ? QLocale() : QLocale(localeName);
    QSet<QString> names;
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        const auto found = usage.usage().constFind(provider);
        if (found == usage.usage().constEnd())
            continue;
        for (const auto& [model, tokens] : tokensByModel(*found))
            names.insert(model);
    }
    QStringList sorted(names.begin(), names.end());
    // A QSet has no stable order, so without this sort the lines could change places from one
    // refresh to the next.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    QStringList lines;
    for (const QString& model : sorted) {
        std::optional<AIPrice> price = matchingOverride(usage.preferences().prices, model);
        // The provider for the catalog lookup is taken from the model's name and not from the
        // agent that logged it, since the set above no longer knows which agent a name came from.
        if (!price)
            price = AIPricingCatalog::price(model,
                                            model.toLower().startsWith(QLatin1String("claude")) ? AIProvider::claude : AIProvider::codex,
                                            usage.catalog());
        lines << model + QStringLiteral(": ")
                     + (price ? QStringLiteral("$") + amount(price->input, locale) + QStringLiteral(" in \u00b7 $")
                                    + amount(price->cachedInput, locale) + QStringLiteral(" cached \u00b7 $")
                                    + amount(price->output, locale) + QStringLiteral(" out")
                              : QStringLiteral("no price"));
    }
    return lines;
}

PricesEditor::PricesEditor(AIUsageController& usage, QWidget* parent) : QWidget(parent), m_usage(usage) {
    setObjectName(QStringLiteral("ai-usage-prices"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    KitText* intro = aiusageviews::text(introduction(), 12, QFont::Normal, KitSystemColors::secondaryLabel());
    intro->setMaxLines(0);
    column->addWidget(intro);
    auto* models = new QVBoxLayout;
    models->setSpacing(3);
    m_modelsHeading = aiusageviews::text(QStringLiteral("Models in your logs"), 11, QFont::DemiBold, KitSystemColors::label());
    m_models = aiusageviews::text(QString(), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    m_models->setMaxLines(0);
    models->addWidget(m_modelsHeading);
    models->addWidget(m_models);
    column->addLayout(models);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(8);
    const QStringList headers{QStringLiteral("Model name starts with"), QStringLiteral("Input"), QStringLiteral("Cached input"),
                              QStringLiteral("Output")};
    for (int i = 0; i < headers.size(); ++i)
        m_grid->addWidget(aiusageviews::text(headers[i], 11, QFont::DemiBold, KitSystemColors::label()), 0, i, Qt::AlignLeft);
    // Columns 0 to 4 hold the name, three prices and the remove button. The empty sixth column
    // takes all spare width, which keeps the others together on the left.
    m_grid->setColumnStretch(5, 1);
    column->addLayout(m_grid);

    auto* addRow = new QHBoxLayout;
    m_name = new KitTextField(QStringLiteral("Model name"), QStringLiteral("Model name, e.g. claude-opus"));
    m_name->setFixedWidth(260);
    connect(m_name, &QLineEdit::returnPressed, this, &PricesEditor::add);
    m_add = new QPushButton(QStringLiteral("Add"));
    connect(m_add, &QPushButton::clicked, this, &PricesEditor::add);
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!trimmedSpacesAndTabs(text).isEmpty()); });
    // The field starts empty and textChanged has not fired yet, so the button's first state must
    // be set by hand.
    m_add->setEnabled(false);
    addRow->addWidget(m_name);
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    column->addLayout(addRow);
    column->addStretch(1);

    connect(&m_usage, &AIUsageController::preferencesChanged, this, &PricesEditor::refresh);
    connect(&m_usage, &AIUsageController::usageChanged, this, &PricesEditor::refresh);
    // Runs after the grid, heading and model text exist, as refresh() uses them unchecked.
    refresh();
}

QLineEdit* PricesEditor::nameField() const {
    return m_name;
}

// Returns null for a name without a row, because value() on the map gives an empty list and
// value() on that list gives a null pointer.
QLineEdit* PricesEditor::priceField(const QString& name, AIUsageController::PriceField field) const {
    const QList<QLineEdit*> row = m_fields.value(name);
    return row.value(int(field));
}

void PricesEditor::add() {
    const QString name = trimmedSpacesAndTabs(m_name->text());
    // Return in the name field calls this even while the Add button is disabled, so a blank name
    // has to be turned away here as well.
    if (name.isEmpty())
        return;
    m_usage.addPrice(name);
    // Clearing the field fires textChanged, which disables the Add button again.
    m_name->clear();
}

// Called when editing of a price field ends. The text is read in the user's locale, so "2,5" is
// 2.5 in German, while an empty text or "abc" leaves the stored price alone.
void PricesEditor::commit(const QString& name, AIUsageController::PriceField field, QLineEdit* editor) {
    bool ok = false;
    const double value = QLocale().toDouble(editor->text(), &ok);
    if (ok)
        m_usage.setPrice(name, field, value);
    // A text that is no number in this locale is not applied: the field shows the stored value again.
    const auto found = m_usage.preferences().prices.constFind(name);
    // The editor is written here directly because refresh() passes over a field that has the
    // focus, as this one still has after Return. A name no longer in the prices shows 0.
    editor->setText(fieldText(found == m_usage.preferences().prices.constEnd() ? 0.0 : priceOf(*found, field)));
}

void PricesEditor::refresh() {
    const QStringList lines = modelLines(m_usage);
    m_modelsHeading->setVisible(!lines.isEmpty());
    m_models->setVisible(!lines.isEmpty());
    m_models->setText(lines.join(u'\n'));

    QStringList names = m_usage.preferences().prices.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    // Usage updates arrive here too. Keeping the rows while the names are the same preserves the
    // editors, and with them the focus and a half-typed price.
    if (names != m_fields.keys()) {
        // deleteLater() keeps the old widgets alive until control returns to the event loop, so a
        // signal handler of one of these rows that is still running can finish. Both containers
        // are emptied at once so that nothing refers to the old editors afterwards.
        for (QWidget* widget : m_rowWidgets)
            widget->deleteLater();
        m_rowWidgets.clear();
        m_fields.clear();
        // Row 0 holds the headers made in the constructor, which are not in m_rowWidgets and so
        // survive a rebuild.
        int rowIndex = 1;
        for (const QString& name : names) {
            KitText* label = aiusageviews::text(name, 12, QFont::Normal, KitSystemColors::label());
            m_grid->addWidget(label, rowIndex, 0, Qt::AlignLeft | Qt::AlignVCenter);
            m_rowWidgets << label;
            QList<QLineEdit*> row;
            int columnIndex = 1;
            for (AIUsageController::PriceField field : fields) {
                auto* editor = new KitTextField(name + QStringLiteral(" price"), QStringLiteral("0"));
                editor->setFixedWidth(90);
                editor->setAlignment(Qt::AlignRight);
                // The name is captured by value, since the loop's reference ends with this call
                // while the connection lasts as long as the editor.
                connect(editor, &QLineEdit::editingFinished, this, [this, name, field, editor] { commit(name, field, editor); });
                m_grid->addWidget(editor, rowIndex, columnIndex++);
                m_rowWidgets << editor;
                row << editor;
            }
            auto* remove = new V3IconButton(QStringLiteral("minus.circle"), QStringLiteral("Remove this price"),
                                            KitSystemColors::secondaryLabel());
            connect(remove, &QAbstractButton::clicked, this, [this, name] { m_usage.removePrice(name); });
            m_grid->addWidget(remove, rowIndex, 4);
            m_rowWidgets << remove;
            m_fields.insert(name, row);
            ++rowIndex;
        }
    }
    // Fills new and kept rows alike; freshly built editors have no text until this point.
    for (auto entry = m_fields.constBegin(); entry != m_fields.constEnd(); ++entry) {
        const AIPrice price = m_usage.preferences().prices.value(entry.key());
        for (AIUsageController::PriceField field : fields) {
            QLineEdit* editor = entry.value().value(int(field));
            // A field being typed in is left alone, or a usage update would overwrite the
            // unfinished number. commit() brings it up to date when editing ends.
            if (editor && !editor->hasFocus())
                editor->setText(fieldText(priceOf(price, field)));
        }
    }
}

} // namespace talvorn
