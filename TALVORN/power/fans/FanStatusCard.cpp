/*
 * Builds the card's widgets once and refills them from the inputs on each update. Who controls the
 * fans sets the symbol and the colours, while a pending request or a running read takes over the
 * state line and its mark. Speeds become lists of texts first; those are compared with the last
 * ones, and the row widgets are rebuilt only when they differ.
 */
#include "TALVORN/power/fans/FanStatusCard.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/power/pages/PowerPageColors.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

using Control = FanControlStatus::Control;

// Only control by the application gets the accent colour; external control and an unconfirmed
// state look as quiet as the system's.
const AdaptiveColor& stateColor(Control control) {
    return control == Control::app ? PowerPageColors::accent() : KitSystemColors::secondaryLabel();
}

QWidget* valueColumn(const QString& label, const QString& value) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new KitText(label, V3Palette::caption(), KitSystemColors::secondaryLabel()));
    QFont figure = V3Palette::smallFigure();
    figure.setWeight(QFont::DemiBold);
    layout->addWidget(new KitText(value, figure, KitSystemColors::label()));
    // Names the pair as one, for example "Target speed: Automatic", for assistive tools that read
    // accessible names.
    column->setAccessibleName(label + QStringLiteral(": ") + value);
    return column;
}

} // namespace

// The texts stay empty and the symbol is a question mark until the first update(). Adding the
// action to the header row makes it a child widget within the card.
FanStatusCard::FanStatusCard(QWidget* action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("fanStatusCard"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    frame->addWidget(card);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    m_symbol = new SymbolTile(QStringLiteral("questionmark.circle"), 22, KitSystemColors::secondaryLabel(),
                              QSizeF(30, 30));
    headerRow->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    m_title = new KitText(QString(), V3Palette::heading(), KitSystemColors::label());
    m_title->setHeading(true);
    texts->addWidget(m_title);
    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(4);
    m_state = new KitText(QString(), V3Palette::emphasis(), KitSystemColors::secondaryLabel());
    stateRow->addWidget(m_state);
    m_stateMark =
        new SymbolTile(QStringLiteral("circle"), 12, KitSystemColors::secondaryLabel(), QSizeF(16, 16));
    stateRow->addWidget(m_stateMark);
    stateRow->addStretch();
    texts->addLayout(stateRow);
    headerRow->addLayout(texts, 1);
    headerRow->addSpacing(8);
    if (action)
        headerRow->addWidget(action, 0, Qt::AlignTop);
    card->addContent(header);

    m_rows = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 4, 0, 4);
    m_rowLayout->setSpacing(12);
    card->addContent(m_rows);

    m_detail = new KitText(QString(), V3Palette::detail(), KitSystemColors::secondaryLabel());
    card->addContent(m_detail);
}

// The first match wins: a pending stop, another pending request, loading, then the status. A start
// under way thus reads "Applying speed" even if the fans are still at an earlier target.
QString FanStatusCard::stateLine(const Inputs& inputs) {
    if (inputs.pending == FanRequest::Operation::stop)
        return QStringLiteral("Returning to Automatic\u2026");
    if (inputs.pending)
        return QStringLiteral("Applying speed\u2026");
    if (inputs.loading)
        return QStringLiteral("Reading fans\u2026");
    switch (inputs.status.control()) {
    case Control::system:
        return QStringLiteral("Automatic");
    case Control::other:
        return QStringLiteral("External control");
    case Control::unconfirmed:
        return QStringLiteral("Check status");
    case Control::app:
        break;
    }
    return inputs.status.isAtTarget() ? QStringLiteral("At target") : QStringLiteral("Adjusting speed");
}

QString FanStatusCard::stateSymbol(Control control) {
    switch (control) {
    case Control::app:
        return QStringLiteral("fan.fill");
    case Control::system:
        return QStringLiteral("sparkles");
    case Control::other:
        return QStringLiteral("arrow.triangle.branch");
    case Control::unconfirmed:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

// NaN and infinity read "Not confirmed"; 1234.6 reads "1,235 rpm" in an English locale.
QString FanStatusCard::rpmText(double rpm) {
    if (!std::isfinite(rpm))
        return QStringLiteral("Not confirmed");
    return QLocale().toString(rpm, 'f', 0) + QStringLiteral(" rpm");
}

// Under application or external control each fan is judged by its own mode: with modes 0 and 1,
// the first reads "Automatic" and the second shows its target. A target that is not finite reads
// "Not confirmed" through rpmText().
QString FanStatusCard::targetText(const FanControlStatus& status, const FanControlReading& reading) {
    switch (status.control()) {
    case Control::unconfirmed:
        return QStringLiteral("Not confirmed");
    case Control::system:
        return QStringLiteral("Automatic");
    case Control::app:
    case Control::other:
        break;
    }
    // A mode that is not a number counts as forced.
    return reading.mode != 0 ? rpmText(status.targetRPM(reading)) : QStringLiteral("Automatic");
}

void FanStatusCard::update(const Inputs& inputs) {
    const Control control = inputs.status.control();
    m_symbol->setSymbol(stateSymbol(control));
    m_symbol->setColor(stateColor(control));
    m_title->setText(inputs.title);
    m_state->setText(stateLine(inputs));
    m_state->setColor(stateColor(control));
    // Work under way outranks being at target, as in stateLine(), so the mark and the line agree.
    m_stateMark->setSymbol(inputs.pending || inputs.loading ? QStringLiteral("clock")
                           : inputs.status.isAtTarget()     ? QStringLiteral("checkmark.circle.fill")
                                                            : QStringLiteral("circle"));
    m_stateMark->setColor(stateColor(control));
    m_detail->setText(inputs.detail);

    QList<QStringList> rows;
    const auto& reply = inputs.status.reply;
    if (reply && !reply->fans.isEmpty()) {
        for (const FanControlReading& reading : reply->fans) {
            QStringList row;
            // Captions appear from two fans on, and id 0 reads "Fan 1". A row then has five texts
            // instead of four, which the loop below uses to tell the two kinds apart.
            if (reply->fans.size() >= 2)
                row << QStringLiteral("Fan %1").arg(reading.id + 1);
            row << QStringLiteral("Actual speed") << rpmText(reading.actual) << QStringLiteral("Target speed")
                << targetText(inputs.status, reading);
            rows << row;
        }
    } else {
        for (const platform::FanReading& reading : inputs.measured) {
            // A measured fan without a speed gets no row. The measurement holds no target, hence
            // the fixed text.
            if (reading.rpm)
                rows << QStringList{QStringLiteral("Actual speed"), rpmText(*reading.rpm),
                                    QStringLiteral("Target speed"), QStringLiteral("Not confirmed")};
        }
    }
    // Compares texts, not speeds: 1200.2 and 1200.4 both read "1,200 rpm" in an English locale, so
    // the widgets stay as they are.
    if (rows == m_rowTexts)
        return;
    m_rowTexts = rows;
    emptyLayout(m_rowLayout);
    for (const QStringList& row : rows) {
        // In a row such as "Fan 1", "Actual speed", "1,200 rpm", "Target speed", "Automatic" the
        // values sit at 2 and 4; without the caption they sit at 1 and 3. A change to the order of
        // the row's texts must be made here too.
        const bool captioned = row.size() == 5;
        addRow(captioned ? std::optional<QString>(row[0]) : std::nullopt, row[captioned ? 2 : 1],
               row[captioned ? 4 : 3]);
    }
    m_rows->setVisible(!rows.isEmpty());
}

// The two labels are written again here, so they must match those in update() for rowTexts() to
// tell what is shown.
void FanStatusCard::addRow(const std::optional<QString>& caption, const QString& actual,
                           const QString& target) {
    auto* entry = new QWidget;
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (caption)
        column->addWidget(new KitText(*caption, V3Palette::emphasis(), KitSystemColors::label()));
    auto* values = new QHBoxLayout;
    values->setSpacing(24);
    values->addWidget(valueColumn(QStringLiteral("Actual speed"), actual), 1);
    values->addWidget(valueColumn(QStringLiteral("Target speed"), target), 1);
    column->addLayout(values);
    m_rowLayout->addWidget(entry);
}

QList<QStringList> FanStatusCard::rowTexts() const {
    return m_rowTexts;
}

} // namespace talvorn
