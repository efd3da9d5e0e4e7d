/*
 * Draws a large percentage with the battery's charge beside it and, below, one of two controls: a
 * menu when a list of choices is given, a slider when none is. The constructor fixes that kind, so
 * exactly one of m_menu and m_slider is set, and update() answers false when it no longer fits. A
 * slider move changes m_shown at once and then emits selected(); a menu pick only emits, and the
 * large number follows when the owner passes the value back through update().
 */
#include "TALVORN/power/charge/ChargeLimitPicker.h"
#include "platform/appearance/Appearance.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

int ChargeLimitPicker::shownValue(double selection) { return int(std::lround(selection)); }

// Sorting comes before unique(), which drops only neighbouring equals. Choices {100, 80} with 85
// shown give {80, 85, 100}; with 80 shown they give {80, 100}. An empty list leaves the shown
// value alone.
QList<int> ChargeLimitPicker::menuEntries(const QList<int>& choices, int shown) {
    QList<int> entries = choices;
    entries.append(shown);
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

QString ChargeLimitPicker::entryText(int percentage) {
    return percentage == 100 ? QStringLiteral("100 % \u00B7 No limit") : QStringLiteral("%1 %").arg(percentage);
}

QString ChargeLimitPicker::accessibleValue(int percentage) {
    return percentage == 100 ? QStringLiteral("100 percent, no limit") : QStringLiteral("%1 percent").arg(percentage);
}

ChargeLimitPicker::ChargeLimitPicker(double selection, std::optional<int> charge, std::optional<QList<int>> choices,
                                     const QString& commitAction, QWidget* parent)
    : QWidget(parent), m_shown(shownValue(selection)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* leading = new QVBoxLayout;
    leading->setSpacing(2);
    m_caption = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_caption->setObjectName(QStringLiteral("pickerCaption"));
    leading->addWidget(m_caption);
    m_value = new QLabel;
    m_value->setObjectName(QStringLiteral("pickerValue"));
    m_value->setAccessibleName(QStringLiteral("Selected limit"));
    leading->addWidget(m_value);
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this));
    showValue();
    header->addLayout(leading);
    header->addStretch();
    auto* trailing = new QVBoxLayout;
    trailing->setAlignment(Qt::AlignRight);
    auto* symbol = new QLabel;
    symbol->setPixmap(KitSymbols::pixmap(u"battery.75percent", 22, secondary, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignRight);
    trailing->addWidget(symbol);
    // A charge of 0 is a reading and shows as "Battery at 0 %"; only an empty optional counts as
    // unavailable.
    m_charge = new KitText(charge ? QStringLiteral("Battery at %1 %").arg(*charge) : QStringLiteral("Battery unavailable"),
                           KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_charge->setObjectName(QStringLiteral("pickerCharge"));
    trailing->addWidget(m_charge);
    header->addLayout(trailing);
    column->addLayout(header);

    // Presence decides, not content: an empty list still makes a menu, holding just the shown
    // value.
    if (choices) {
        m_entries = menuEntries(*choices, m_shown);
        QStringList titles;
        for (const int entry : m_entries)
            titles.append(entryText(entry));
        m_menu = new KitPicker(titles);
        m_menu->setObjectName(QStringLiteral("pickerMenu"));
        m_menu->setAccessibleName(QStringLiteral("Charge limit"));
        // menuEntries() has put m_shown in the list, so indexOf() finds it.
        m_menu->setCurrentIndex(int(m_entries.indexOf(m_shown)));
        connect(m_menu, &KitPicker::activated, this, [this](int index) {
            if (index >= 0 && index < m_entries.size())
                emit selected(double(m_entries[index]));
        });
        column->addWidget(m_menu, 0, Qt::AlignLeft);
        return;
    }
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("pickerSlider"));
    m_slider->setRange(20, 100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // A saved limit beyond the range is shown at the nearest end; the selection itself is not rewritten.
    m_slider->setValue(std::clamp(m_shown, 20, 100));
    m_slider->setAccessibleName(QStringLiteral("Charge limit"));
    m_slider->setAccessibleDescription(QStringLiteral("Adjust by one percent, then choose ") + commitAction + QStringLiteral("."));
    m_slider->setToolTip(QStringLiteral("Choose a percentage, then ") + commitAction +
                         QStringLiteral(". Arrow keys adjust by 1 %."));
    // Connected after the first setValue(), so clamping a saved 10 to 20 emits nothing. m_shown is
    // set before the signal goes out; an owner that answers with update() and the same value then
    // meets no change, and the slider is left alone.
    connect(m_slider, &QSlider::valueChanged, this, [this](int percentage) {
        m_shown = percentage;
        showValue();
        emit selected(double(percentage));
    });
    column->addWidget(m_slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new KitText(QStringLiteral("20 %"), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    ends->addStretch();
    ends->addWidget(new KitText(entryText(100), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    column->addLayout(ends);
}

void ChargeLimitPicker::showValue() {
    m_caption->setText(m_shown == 100 ? QStringLiteral("No charge limit") : QStringLiteral("Charge up to"));
    // arg() below fills the four markers in one pass; the bare % before the closing tag has no
    // digit after it and stays as text.
    const QString grey = KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)).name();
    // The number in the system locale without grouping; the percent sign smaller and secondary.
    m_value->setText(QStringLiteral("<span style='font-size:%3px;font-weight:700'>%1</span>"
                                    "<span style='font-size:%4px;color:%2'>%</span>")
                         .arg(QString::number(m_shown), grey,
                              QString::number(KitFont::make(34, QFont::Bold).pixelSize()),
                              QString::number(KitFont::make(18, QFont::Normal).pixelSize())));
    m_value->setAccessibleDescription(accessibleValue(m_shown));
}

bool ChargeLimitPicker::update(double selection, std::optional<int> charge, const std::optional<QList<int>>& choices) {
    const int shown = shownValue(selection);
    // Both tests come before any write, which keeps a refused update free of effects. With choices
    // {80, 90, 100} and 80 shown, a move to 90 leaves the entries equal and passes; a move to 85
    // needs {80, 85, 90, 100} and is refused.
    if (choices.has_value() != (m_menu != nullptr) || (choices && menuEntries(*choices, shown) != m_entries))
        return false;
    m_charge->setText(charge ? QStringLiteral("Battery at %1 %").arg(*charge) : QStringLiteral("Battery unavailable"));
    // The charge text is already written by now, so a new battery reading shows even when the
    // selection hasn't moved.
    if (shown == m_shown)
        return true;
    m_shown = shown;
    showValue();
    if (m_slider) {
        // Unblocked, setValue() would run the valueChanged handler: a limit of 10 would overwrite
        // m_shown with 20 and be reported as the user's pick.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(std::clamp(m_shown, 20, 100));
    } else {
        m_menu->setCurrentIndex(int(m_entries.indexOf(m_shown)));
    }
    return true;
}

} // namespace talvorn
