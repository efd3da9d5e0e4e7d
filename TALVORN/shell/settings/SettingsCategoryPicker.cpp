/*
 * Wraps one segmented control and passes on index changes except those made by setSelected, which
 * raises m_showing around its own write.
 */
#include "TALVORN/shell/settings/SettingsCategoryPicker.h"

#include "TALVORN/kit/KitSegmentedControl.h"

#include <QHBoxLayout>

namespace talvorn {

SettingsCategoryPicker::SettingsCategoryPicker(const QString& title, const QStringList& rawValues,
                                               int selected, QWidget* parent)
    : QWidget(parent)
    , m_control(new KitSegmentedControl(rawValues, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->addWidget(m_control);
    m_control->setAccessibleName(title);
    // Set before the connect below, so the starting position is not announced as a choice.
    m_control->setCurrentIndex(selected);
    connect(m_control, &KitSegmentedControl::currentIndexChanged, this, [this](int position) {
        if (!m_showing)
            emit selectionChanged(position);
    });
}

int SettingsCategoryPicker::selected() const {
    return m_control->currentIndex();
}

void SettingsCategoryPicker::setSelected(int position) {
    // The control signals during setCurrentIndex, so the flag must cover that call and drop
    // straight after, or later choices would be swallowed.
    m_showing = true;
    m_control->setCurrentIndex(position);
    m_showing = false;
}

} // namespace talvorn
