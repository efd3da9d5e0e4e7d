#pragma once

#include "TALVORN/shell/panel/PanelDetailView.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

namespace platform {
class Pasteboard;
} // namespace platform

class KitText;
class OCRController;
class ScreenshotController;

// The Capture tile's detail in the quick-controls panel: three one-click starts, each of which also
// brings up the main-window page that shows its outcome. Area captures a screen area into the
// Screenshots session, Text reads an area's text onto the clipboard, Record leads to the recording
// page (no recording starts from the panel). Under them, the Screenshots session's last message. It
// keeps no state of its own: the buttons follow the controllers. Either controller may be missing (its
// button is then off). Main thread.
class CaptureDetail final : public QWidget {
    Q_OBJECT

public:
    CaptureDetail(ScreenshotController* screenshots, OCRController* ocr, platform::Pasteboard* pasteboard,
                  PanelDetailView::OpenPage openPage, QWidget* parent = nullptr);

    QAbstractButton* areaButton() const { return m_area; }
    QAbstractButton* textButton() const { return m_text; }
    QAbstractButton* recordButton() const { return m_record; }
    // Hidden while the session has no message.
    KitText* statusText() const { return m_status; }

private:
    void refresh();
    void captureArea();
    void readText();

    QPointer<ScreenshotController> m_screenshots;
    QPointer<OCRController> m_ocr;
    platform::Pasteboard* m_pasteboard;
    PanelDetailView::OpenPage m_openPage;
    QAbstractButton* m_area;
    QAbstractButton* m_text;
    QAbstractButton* m_record;
    KitText* m_status;
};

} // namespace talvorn
