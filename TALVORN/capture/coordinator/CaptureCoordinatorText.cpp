// Reading text through the capture coordinator: the reading card stands in the card slot while text
// recognition reads, and the text card or a notice takes its place once the reading has ended.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/kit/KitAnnouncement.h"

#include "TALVORN/capture/coordinator/CaptureTextCards.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace talvorn {

namespace {

const QString readingPhase = QStringLiteral("Reading text…");

QScreen* screenUnderPointerForText() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void CaptureCoordinator::beginReadingText(OCRController& ocr) {
    disconnect(m_readingWatch);
    m_reading = &ocr;
    m_readingText = true;
    setBusy(true);
    setMessage(readingPhase);
    dismissCard();
    showReadingTextCard();
    // The reading card waits for recognition to be reading (after the area was picked); the end of the
    // job hands over to the text card or a notice.
    m_readingWatch = connect(&ocr, &OCRController::changed, this, [this] {
        if (!m_readingText || !m_reading)
            return;
        if (!m_reading->isBusy())
            finishReadingText();
        else
            showReadingTextCard();
    });
}

void CaptureCoordinator::copyCaptureText(const CaptureItem& item) {
    if (item.kind == CaptureItem::Kind::video || m_busy)
        return;
    OCRController* ocr = textReader ? textReader() : nullptr;
    if (!ocr || ocr->isBusy())
        return;
    if (!ocr->readTextToPasteboard(m_pasteboard, readingPhase, ocr->loadImageFile(item.path))) {
        showNotice(tr("Finish the current reading first."));
        return;
    }
    beginReadingText(*ocr);
}

void CaptureCoordinator::showReadingTextCard() {
    if (!m_readingText || !m_reading || !m_reading->isBusy() || m_reading->phase() != readingPhase || m_card)
        return;
    QPointer<OCRController> ocr(m_reading);
    auto* panel = new CapturePanel(new CaptureReadingTextCardView(*m_reading), 20, m_windows);
    panel->setObjectName(QStringLiteral("captureReadingText"));
    panel->setWindowTitle(CaptureReadingTextCardView::title);
    hold(panel, &CaptureCoordinator::m_card);
    // Closed by Escape while still reading, the card takes the reading with it; dismissCard does not.
    QPointer<CaptureCoordinator> self(this);
    QPointer<CapturePanel> held(panel);
    panel->onClose = [self, held, ocr, release = panel->onClose] {
        const bool stillHeld = self && self->m_card == held;
        if (release)
            release();
        if (stillHeld && self->m_readingText && ocr)
            ocr->cancel();
    };
    panel->showOn(QGuiApplication::primaryScreen(), CapturePanel::Placement::bottomTrailing, false);
}

void CaptureCoordinator::finishReadingText() {
    disconnect(m_readingWatch);
    m_readingText = false;
    setBusy(false);
    QPointer<OCRController> ocr = std::exchange(m_reading, nullptr);
    if (!ocr) {
        dismissCard();
        return;
    }
    setMessage(ocr->message());
    if (!ocr->failed() && ocr->message() && ocr->message()->startsWith(QStringLiteral("Text copied ·")))
        showTextCard(ocr->text());
    else
        showNotice(ocr->message().value_or(QStringLiteral("No text found. Try a clearer image or Accurate.")));
}

void CaptureCoordinator::showTextCard(const QString& text) {
    dismissCard();
    QPointer<CaptureCoordinator> self(this);
    CaptureTextCardView::Actions actions;
    // The card's own text, never what a later recognition holds; "Copied" only once the clipboard took it.
    actions.copyAgain = [self, text]() -> bool {
        if (!self || !self->m_pasteboard || text.isEmpty())
            return false;
        return self->m_pasteboard->write(platform::Pasteboard::plainTextItem(text));
    };
    actions.editText = [self] {
        if (!self)
            return;
        self->dismissCard();
        if (self->showTextRecognition)
            self->showTextRecognition();
    };
    actions.close = [self] {
        if (self)
            self->dismissCard();
    };
    actions.hovering = [self](bool hovering) {
        if (self)
            self->cardHovered(hovering);
    };
    auto* view = new CaptureTextCardView(text, std::move(actions));
    auto* panel = new CapturePanel(view, 20, m_windows);
    panel->setObjectName(QStringLiteral("captureTextCard"));
    panel->setWindowTitle(view->title());
    hold(panel, &CaptureCoordinator::m_card);
    panel->showOn(screenUnderPointerForText(), CapturePanel::Placement::bottomTrailing, false);
    KitAnnouncement::announce(panel, cardArrival(view->title()));
    scheduleCardDismissal();
}

} // namespace talvorn
