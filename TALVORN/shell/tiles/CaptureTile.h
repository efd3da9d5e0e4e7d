#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class CaptureCoordinator;
class DSChip;

// The Capture control tile: its header and the chips that start work on the screen. Only the area
// screenshot's chip exists here; recording and reading text join the row with their tools. The chips
// show their titles when the row has room for them, else their symbols alone. Holds no state; a
// refused capture is the coordinator's to report. Main thread only.
class CaptureTile final : public QWidget {
    Q_OBJECT

public:
    // Without a coordinator (it is made at start-up, so only in a model that never started) the chips
    // are disabled.
    explicit CaptureTile(CaptureCoordinator* capture, QWidget* parent = nullptr);

    QAbstractButton* areaChip() const;
    // Whether the chips show their titles (the wide version of the row).
    bool showsTitles() const { return m_showsTitles; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitChips();

    QPointer<CaptureCoordinator> m_capture;
    QWidget* m_chipRow = nullptr;
    QList<DSChip*> m_chips;
    QStringList m_titles;
    bool m_showsTitles = true;
};

} // namespace talvorn
