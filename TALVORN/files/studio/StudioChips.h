#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

namespace talvorn {

// A row of choice chips of a studio page: one title per value, at most one chosen. Unlike a segmented
// control it may show none chosen (a custom value that no chip stands for).
class StudioChips final : public QWidget {
    Q_OBJECT

public:
    explicit StudioChips(const QStringList& titles, const QString& accessibleName, QWidget* parent = nullptr);

    QStringList titles() const { return m_titles; }
    // -1 chooses none; other indexes outside the row are ignored.
    void setCurrentIndex(int index);
    int currentIndex() const;
    QPushButton* chip(int index) const;

Q_SIGNALS:
    // Only a press by the user; `setCurrentIndex` tells nobody.
    void chosen(int index);

private:
    QStringList m_titles;
    QButtonGroup* m_group = nullptr;
};

} // namespace talvorn
