#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"

#include <QWidget>

namespace talvorn {

// The active screens drawn as they are arranged, scaled to fit, each with its number and name; the
// main display in the accent colour.
class DisplayArrangementMap final : public QWidget {
public:
    explicit DisplayArrangementMap(QWidget* parent = nullptr);

    void setDisplays(QList<DisplayInventoryRecord> displays);
    const QList<DisplayInventoryRecord>& displays() const { return m_displays; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DisplayInventoryRecord> m_displays;
};

} // namespace talvorn
