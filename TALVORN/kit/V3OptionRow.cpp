/*
 * Builds one settings line from a text column, a stretching gap and the caller's control, and
 * gives switch rows a small API of their own. The control is stored as a plain widget; whatever
 * concerns a switch first goes through switchControl(), which yields null for other controls, so
 * those calls do nothing or answer false. User clicks on the switch are passed on as toggled(),
 * while setChecked() writes straight to it.
 */
#include "TALVORN/kit/V3OptionRow.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int stackSpacing = 12;
constexpr int minimumSpacer = 12;

} // namespace

V3OptionRow::V3OptionRow(const QString& title, const std::optional<QString>& hint, QWidget* control,
                         QWidget* parent)
    : QWidget(parent)
    , m_control(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(0);

    auto* texts = new QWidget(this);
    auto* stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    m_title = new KitText(title, KitFont::make(14, QFont::Normal), KitSystemColors::label(), texts);
    stack->addWidget(m_title);
    if (hint) {
        m_hint = new KitText(*hint, V3Palette::caption(), KitSystemColors::secondaryLabel(), texts);
        stack->addWidget(m_hint);
    }
    // Lets the wrapping texts ask for more height as the row gets narrower.
    QSizePolicy textPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    textPolicy.setHeightForWidth(true);
    texts->setSizePolicy(textPolicy);
    row->addWidget(texts, 0, Qt::AlignVCenter);
    // The stack's spacing on both sides of a flexible spacer of at least 12 points.
    row->addSpacing(stackSpacing + minimumSpacer + stackSpacing);
    row->addStretch(1);
    if (control) {
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter);
        // The row's title names its control where the caller gave it no name of its own, so a
        // stepper or picker reached by Tab is heard with what it sets.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        if (hint && control->accessibleDescription().isEmpty())
            control->setAccessibleDescription(*hint);
    }
    // A title "Sound" with the hint "Play a tone" reads as "Sound, Play a tone".
    setAccessibleName(hint ? title + QStringLiteral(", ") + *hint : title);
    if (KitSwitch* toggle = switchControl())
        connect(toggle, &KitSwitch::clicked, this, &V3OptionRow::toggled);
}

V3OptionRow* V3OptionRow::withSwitch(const QString& title, const std::optional<QString>& hint, bool isOn,
                                     QWidget* parent) {
    auto* toggle = new KitSwitch(KitSwitch::Size::regular);
    // Named before the row is built, so the constructor finds a name and leaves it alone.
    toggle->setAccessibleName(title);
    toggle->setChecked(isOn);
    return new V3OptionRow(title, hint, toggle, parent);
}

KitSwitch* V3OptionRow::switchControl() const {
    // dynamic_cast gives null both for a null control and for one of another type, so callers need
    // one test.
    return dynamic_cast<KitSwitch*>(m_control);
}

bool V3OptionRow::isChecked() const {
    const KitSwitch* toggle = switchControl();
    return toggle && toggle->isChecked();
}

void V3OptionRow::setChecked(bool checked) {
    if (KitSwitch* toggle = switchControl())
        toggle->setChecked(checked);
}

} // namespace talvorn
