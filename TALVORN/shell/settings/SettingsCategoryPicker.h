#pragma once

#include <QStringList>
#include <QWidget>

namespace talvorn {

class KitSegmentedControl;

// The segmented picker that switches between the sub-pages of one settings screen: one segment per
// case of the screen's page enumeration, in declaration order, each titled with the case's raw value
// as it stands (never translated). The screen owns the selection: it passes the selected case's
// position and follows selectionChanged. 20 points of padding at the sides, 12 above and below.
class SettingsCategoryPicker final : public QWidget {
    Q_OBJECT
public:
    // `title` names the picker for assistive technologies; `rawValues` are the cases' raw values.
    SettingsCategoryPicker(const QString& title, const QStringList& rawValues, int selected,
                           QWidget* parent = nullptr);

    // Builds it for an enumeration whose cases are listed in declaration order by `cases` and named by
    // `rawValue`.
    template <typename Page, typename Cases, typename RawValue>
    static SettingsCategoryPicker* make(const QString& title, const Cases& cases, Page selected,
                                        RawValue rawValue, QWidget* parent = nullptr) {
        QStringList values;
        int position = 0;
        for (const Page page : cases) {
            if (page == selected)
                position = int(values.size());
            values.append(rawValue(page));
        }
        return new SettingsCategoryPicker(title, values, position, parent);
    }

    int selected() const;
    // Shows the case at `position`; emits nothing. Out-of-range positions are ignored.
    void setSelected(int position);
    KitSegmentedControl* control() const { return m_control; }

Q_SIGNALS:
    // The user chose the case at `position`.
    void selectionChanged(int position);

private:
    KitSegmentedControl* m_control;
    bool m_showing = false;
};

} // namespace talvorn
