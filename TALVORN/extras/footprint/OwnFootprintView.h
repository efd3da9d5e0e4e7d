#pragma once

#include "TALVORN/extras/footprint/OwnFootprintMonitor.h"

#include <QWidget>

class QLabel;

namespace talvorn {

class WindowVisibilityProbe;

// What TALVORN itself costs, as a settings row ("TALVORN right now") or as a one-line caption
// ("TALVORN: 3.4% CPU · 230.5 MB"). Each view measures on its own, every few seconds while its window
// can be seen. Main thread.
class OwnFootprintView final : public QWidget {
public:
    enum class Form { row, caption };

    explicit OwnFootprintView(Form form, OwnFootprintMonitor::Read read = {}, QWidget* parent = nullptr);
    ~OwnFootprintView() override;

    OwnFootprintMonitor& monitor() { return m_monitor; }
    // What the view shows now: the summary or "Measuring…" for the row, the caption's whole text (empty
    // while there is nothing to show).
    QString shownText() const;

private:
    void update();

    Form m_form;
    OwnFootprintMonitor m_monitor;
    QLabel* m_text = nullptr;
    WindowVisibilityProbe* m_probe = nullptr;
};

} // namespace talvorn
