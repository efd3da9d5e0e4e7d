#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class DSChip;
class SoftwareDimmingController;
class TileHeader;

// The Displays control tile: whether any screen is darkened in software, by how much at most, and a
// chip that clears all dimming while some is held. The card's open button leads to the Displays page.
// Without dimming (no X11 session) it says so. Main thread only.
class DisplaysTile final : public QWidget {
    Q_OBJECT

public:
    explicit DisplaysTile(SoftwareDimmingController* dimming, QWidget* parent = nullptr);

    QString subtitle() const;
    QAbstractButton* clearChip() const;

private:
    void refresh();

    QPointer<SoftwareDimmingController> m_dimming;
    TileHeader* m_header;
    DSChip* m_clear;
};

} // namespace talvorn
