/*
 * Builds the form for the rename options and keeps it in step with options that live elsewhere. A
 * user's change travels from a widget signal through `edit`, which reads the options anew, changes
 * one field and hands the result to `m_write`. The other way, `refresh` reads the options and
 * fills the widgets without setting off those signals. The constructor creates the widgets,
 * connects them and then calls `refresh`, so `read` must already work while the view is being
 * built. The view does not call `refresh` after its own writes.
 */
#include "TALVORN/files/rename/RenameOptionsView.h"

#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace talvorn::files {

namespace {

// The labels on the form are not tied to their fields as buddies, so the accessible name is what
// tells a screen reader which field has the focus. The field has no parent until a layout places
// it.
QLineEdit* field(const QString& placeholder, const QString& accessibleName) {
    auto* line = new QLineEdit;
    line->setPlaceholderText(placeholder);
    line->setAccessibleName(accessibleName);
    return line;
}

} // namespace

RenameOptionsView::RenameOptionsView(std::function<RenameOptions()> read, std::function<void(const RenameOptions&)> write,
                                     QWidget* parent)
    : QGroupBox(parent)
    , m_read(std::move(read))
    , m_write(std::move(write)) {
    setObjectName(QStringLiteral("renameOptions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(14);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    m_find = field(QStringLiteral("Literal text"), QStringLiteral("Find"));
    m_replacement = field(QStringLiteral("Replacement"), QStringLiteral("Replace With"));
    m_prefix = field(QStringLiteral("Prefix"), QStringLiteral("Prefix"));
    m_suffix = field(QStringLiteral("Suffix"), QStringLiteral("Suffix"));
    grid->addWidget(new QLabel(QStringLiteral("Find")), 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Replace With")), 0, 2);
    grid->addWidget(m_replacement, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Prefix")), 1, 0);
    grid->addWidget(m_prefix, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Suffix")), 1, 2);
    grid->addWidget(m_suffix, 1, 3);
    column->addLayout(grid);

    m_preserve = new QCheckBox(QStringLiteral("Preserve File Extensions"));
    column->addWidget(m_preserve);
    column->addWidget(new KitDivider);

    auto* numberingRow = new QHBoxLayout;
    numberingRow->setSpacing(16);
    auto* numberingGroup = new QHBoxLayout;
    numberingGroup->setSpacing(6);
    numberingGroup->addWidget(new QLabel(QStringLiteral("Numbering")));
    m_numbering = new QComboBox;
    m_numbering->setAccessibleName(QStringLiteral("Numbering"));
    // Each item carries its enum value as data. The handler and `refresh` go by that data, so the
    // items can change order without changing what is stored.
    for (const RenameNumbering numbering : allRenameNumberings)
        m_numbering->addItem(renameNumberingText(numbering), int(numbering));
    m_numbering->setMinimumWidth(200);
    m_numbering->setMaximumWidth(260);
    numberingGroup->addWidget(m_numbering);
    numberingRow->addLayout(numberingGroup);
    // Label and field share one parent widget, so `refresh` can enable or disable both with a
    // single call.
    m_startGroup = new QWidget;
    auto* startRow = flushRow(m_startGroup, 6);
    startRow->addWidget(new QLabel(QStringLiteral("Start")));
    // There is no validator here. A number out of range, such as 1000000, is still written, and
    // `RenameOptions::isValid` then refuses it.
    m_start = field(QString(), QStringLiteral("Start number"));
    m_start->setFixedWidth(70);
    startRow->addWidget(m_start);
    numberingRow->addWidget(m_startGroup);
    m_digits = new QSpinBox;
    // The same range as `RenameOptions::isValid` accepts for the digits; the two must change
    // together.
    m_digits->setRange(1, 6);
    m_digits->setPrefix(QStringLiteral("Digits: "));
    m_digits->setAccessibleName(QStringLiteral("Digits"));
    numberingRow->addWidget(m_digits);
    numberingRow->addStretch(1);
    column->addLayout(numberingRow);

    auto* dateRow = new QHBoxLayout;
    m_addDate = new QCheckBox(QStringLiteral("Add Date Before Name"));
    dateRow->addWidget(m_addDate);
    m_date = new QDateEdit;
    m_date->setCalendarPopup(true);
    // The same pattern `RenameOptions::proposedName` uses, so the field shows the date just as it
    // will stand in the name.
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setAccessibleName(QStringLiteral("Date prefix"));
    dateRow->addWidget(m_date);
    dateRow->addWidget(ClassicToolPieces::caption(QStringLiteral("YYYY-MM-DD")));
    dateRow->addStretch(1);
    column->addLayout(dateRow);

    // Connects one text field to one member of the options. `textEdited` fires for typing but not
    // for `setText`, so text set by code is not written back. `member` is captured by value
    // because this helper is gone once the constructor ends.
    const auto text = [this](QLineEdit* line, QString RenameOptions::*member) {
        connect(line, &QLineEdit::textEdited, this, [this, member](const QString& value) {
            edit([&](RenameOptions& options) { options.*member = value; });
        });
    };
    text(m_find, &RenameOptions::find);
    text(m_replacement, &RenameOptions::replacement);
    text(m_prefix, &RenameOptions::prefix);
    text(m_suffix, &RenameOptions::suffix);
    connect(m_preserve, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](RenameOptions& options) { options.preserveExtension = on; }); });
    // `activated` fires only when the user picks an item, not when `refresh` sets the current
    // index.
    connect(m_numbering, &QComboBox::activated, this, [this](int index) {
        const auto numbering = RenameNumbering(m_numbering->itemData(index).toInt());
        edit([numbering](RenameOptions& options) { options.numbering = numbering; });
    });
    // Text that is not a whole number leaves the start as it was.
    connect(m_start, &QLineEdit::textEdited, this, [this](const QString& value) {
        bool ok = false;
        const qint64 start = value.trimmed().toLongLong(&ok);
        if (ok)
            edit([start](RenameOptions& options) { options.start = start; });
    });
    connect(m_digits, &QSpinBox::valueChanged, this,
            [this](int digits) { edit([digits](RenameOptions& options) { options.digits = digits; }); });
    connect(m_addDate, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](RenameOptions& options) { options.addDate = on; }); });
    // Only the day is chosen: the time of day the options hold is kept.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate day) {
        // The day is replaced in local time because `refresh` and `proposedName` both show the
        // local day. At UTC+2, a stored 1 March 23:30 UTC is 2 March 01:30 local; picking 5 March
        // gives 5 March 01:30 local, stored as 4 March 23:30 UTC.
        edit([day](RenameOptions& options) {
            const QDateTime local = options.date.toLocalTime();
            options.date = QDateTime(day, local.time()).toUTC();
        });
    });
    // Comes last because it touches nearly every widget made above.
    refresh();
}

// Reads the options afresh for each change, so fields changed elsewhere since the last `refresh`
// are not overwritten with old values. `change` runs before this returns, which lets callers
// capture by reference.
void RenameOptionsView::edit(const std::function<void(RenameOptions&)>& change) {
    RenameOptions options = m_read();
    change(options);
    m_write(options);
}

void RenameOptionsView::refresh() {
    const RenameOptions options = m_read();
    showFieldText(m_find, options.find);
    showFieldText(m_replacement, options.replacement);
    showFieldText(m_prefix, options.prefix);
    showFieldText(m_suffix, options.suffix);
    bool typed = false;
    // An empty or half-typed start leaves `typed` false. A whole number that differs from the
    // options is replaced even while the field has the focus; other text is replaced only once the
    // focus is elsewhere.
    const qint64 shown = m_start->text().trimmed().toLongLong(&typed);
    // "007" still means 7, and half-typed text stays while it is being typed.
    if (typed ? shown != options.start : !m_start->hasFocus())
        showFieldText(m_start, QString::number(options.start));
    {
        // Setting these widgets from code can emit `toggled`, `valueChanged` or `dateChanged`,
        // which would run `edit` and write in the middle of a refresh. The blockers last to the
        // end of this block.
        const QSignalBlocker quietPreserve(m_preserve);
        const QSignalBlocker quietNumbering(m_numbering);
        const QSignalBlocker quietDigits(m_digits);
        const QSignalBlocker quietAddDate(m_addDate);
        const QSignalBlocker quietDate(m_date);
        m_preserve->setChecked(options.preserveExtension);
        m_numbering->setCurrentIndex(m_numbering->findData(int(options.numbering)));
        // Clamped as a 64-bit value before the cast, so a huge number is not cut to a misleading
        // `int`. Only the display is clamped: stored digits of 9 show as 6 and stay 9 until the
        // user changes the box.
        m_digits->setValue(int(std::clamp<qint64>(options.digits, 1, 6)));
        m_addDate->setChecked(options.addDate);
        m_date->setDate(options.date.toLocalTime().date());
    }
    // Disabled fields keep their values, and `isValid` still checks start and digits when
    // numbering is off.
    const bool numbered = options.numbering != RenameNumbering::none;
    m_startGroup->setEnabled(numbered);
    m_digits->setEnabled(numbered);
    m_date->setEnabled(options.addDate);
}

} // namespace talvorn::files
