/*
 * Puts three buttons over a status line and ties them to the screenshot and text-reading
 * controllers. A click on Area or Text asks its controller again whether work can start, requests
 * the job and then calls the page opener; Record calls the opener alone. In the other direction,
 * the controllers' signals run one refresh that sets both job buttons and the status line from the
 * controllers' current state.
 */
#include "TALVORN/shell/panel/CaptureDetail.h"

#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

// The controllers are held by QPointer and read as null once destroyed. The pasteboard is a plain
// pointer that is not cleared, so it must stay alive as long as this view can start a text
// capture.
CaptureDetail::CaptureDetail(ScreenshotController* screenshots, OCRController* ocr, platform::Pasteboard* pasteboard,
                             PanelDetailView::OpenPage openPage, QWidget* parent)
    : QWidget(parent)
    , m_screenshots(screenshots)
    , m_ocr(ocr)
    , m_pasteboard(pasteboard)
    , m_openPage(std::move(openPage))
    , m_area(new PanelChoice(QStringLiteral("Area"), QStringLiteral("rectangle.dashed"), false, KitSystemColors::accent(),
                             [this] { captureArea(); }))
    , m_text(new PanelChoice(QStringLiteral("Text"), QStringLiteral("text.viewfinder"), false, KitSystemColors::accent(),
                             [this] { readText(); }))
    , m_record(new PanelChoice(QStringLiteral("Record"), QStringLiteral("record.circle"), false, KitSystemColors::accent(),
                               [this] {
                                   // The opener is optional; calling an empty std::function would
                                   // throw std::bad_function_call.
                                   if (m_openPage)
                                       m_openPage(destinationForModule(TalvornModule::screenRecording),
                                                  TalvornModule::screenRecording);
                               }))
    , m_status(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel())) {
    setObjectName(QStringLiteral("captureDetail"));
    m_area->setToolTip(QStringLiteral("Drag over an area of the screen to capture it into Screenshots"));
    m_text->setToolTip(QStringLiteral("Drag over an area of the screen to copy the text in it"));
    m_record->setToolTip(QStringLiteral("Open screen recording"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Equal stretch factors share the spare width evenly among the three buttons.
    for (QAbstractButton* button : {m_area, m_text, m_record})
        row->addWidget(button, 1, Qt::AlignVCenter);
    column->addLayout(row);
    m_status->setObjectName(QStringLiteral("captureDetailStatus"));
    column->addWidget(m_status);
    // A controller that was not given has nothing to connect, and refresh() keeps its button off.
    if (m_screenshots)
        connect(m_screenshots, &ScreenshotController::stateChanged, this, &CaptureDetail::refresh);
    if (m_ocr)
        connect(m_ocr, &OCRController::changed, this, &CaptureDetail::refresh);
    // No signal has come yet, so the first state is read here, after the widgets exist.
    refresh();
}

void CaptureDetail::refresh() {
    m_area->setEnabled(m_screenshots && m_screenshots->canStartWork());
    // Text needs three things at once: a controller, the feature enabled and no job running. When
    // a job ends, the next changed signal brings the button back.
    m_text->setEnabled(m_ocr && m_ocr->isEnabled() && !m_ocr->isBusy());
    const std::optional<QString> message = m_screenshots ? m_screenshots->message() : std::nullopt;
    m_status->setText(message.value_or(QString()));
    // Visibility follows whether there is a message, not its text, so without one the line takes
    // no room in the column.
    m_status->setVisible(message.has_value());
}

// The page opens right after the job was asked for, whatever becomes of it: the page tells the outcome.
void CaptureDetail::captureArea() {
    // The button is only as current as the last signal, so the condition is checked again at the
    // click. When it fails, no page opens either.
    if (!m_screenshots || !m_screenshots->canStartWork())
        return;
    (void)m_screenshots->capture(std::nullopt, 0, false);
    if (m_openPage)
        m_openPage(TalvornDestination::screenshots, std::nullopt);
}

void CaptureDetail::readText() {
    // The same condition as in refresh(), asked again for the same reason as in captureArea(); a
    // busy reader gets no second job.
    if (!m_ocr || !m_ocr->isEnabled() || m_ocr->isBusy())
        return;
    (void)m_ocr->captureScreenArea(m_pasteboard);
    if (m_openPage)
        m_openPage(destinationForModule(TalvornModule::ocr), TalvornModule::ocr);
}

} // namespace talvorn
