/*
 * Builds the two cards around reading text from the screen: one follows a running recognition and
 * can cancel it, the other presents the result. The reading card keeps no progress of its own; the
 * controller's changed signal leads to refresh, which asks for the current fraction again. The
 * result card fixes its title, text and count when it is built, then hands clicks and hovering to
 * the callbacks in Actions, and a callback left empty is skipped. Neither card closes itself.
 */
#include "TALVORN/capture/coordinator/CaptureTextCards.h"

#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCRRecords.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "platform/appearance/Appearance.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Fixed for the reading card, a minimum for the result card.
constexpr int cardWidth = 320;

// The recognised text's well: the kit's neutral fill at 70 %, radius 10.
class TextWell final : public QWidget {
public:
    // The layout is installed on the well, so the content becomes the well's child and is deleted
    // with it.
    explicit TextWell(QWidget* content) {
        auto* inset = new QVBoxLayout(this);
        inset->setContentsMargins(10, 10, 10, 10);
        inset->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved on each paint, so a changed appearance shows at the next repaint without a
        // stored colour to refresh.
        QColor fill = V3Palette::track().resolve(KitEnvironment::appearance(this));
        fill.setAlphaF(0.7);
        // Without this the painter's default pen would draw an outline around the fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

// The bar and the button are created without a parent; adding them to the row layout makes them
// children of the card.
CaptureReadingTextCardView::CaptureReadingTextCardView(OCRController& ocr, QWidget* parent)
    : QWidget(parent)
    , m_ocr(ocr)
    , m_progress(new QProgressBar)
    , m_cancel(new KitBorderedButton(QStringLiteral("Cancel"), KitBorderedButton::Size::small)) {
    setFixedWidth(cardWidth);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(64);
    m_progress->setRange(0, 1000);
    row->addWidget(m_progress);
    row->addWidget(new KitText(QStringLiteral("Reading text…"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    row->addStretch(1);
    m_cancel->setAccessibleName(QStringLiteral("Cancel reading text"));
    row->addWidget(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_ocr.cancel(); });
    // A QShortcut works in its window by default, so Ctrl+. cancels only while the card's window
    // is the active one.
    auto* stop = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(stop, &QShortcut::activated, this, [this] { m_ocr.cancel(); });
    connect(&m_ocr, &OCRController::changed, this, &CaptureReadingTextCardView::refresh);
    // The signal reports later changes only, so the state at construction has to be read here.
    refresh();
}

void CaptureReadingTextCardView::refresh() {
    const std::optional<double> progress = m_ocr.progress();
    // No fraction yet: a busy bar stands in for the spinner.
    if (!progress) {
        // A minimum and maximum both 0 put QProgressBar in its busy mode.
        m_progress->setRange(0, 0);
        return;
    }
    // Ends the busy mode before the value is set; with a range of 0 to 0 the bar would stay busy
    // whatever its value.
    m_progress->setRange(0, 1000);
    // The fraction is clamped, then cut down to whole thousandths: 0.4567 becomes 456 and 1.2
    // becomes 1000, so the value never leaves the range.
    m_progress->setValue(int(std::clamp(*progress, 0.0, 1.0) * 1000));
}

// Counted as recognition counts the words of its message, so the card's header says the same.
int CaptureTextCardView::wordCount(const QString& text) { return ocrWordCount(text); }

int CaptureTextCardView::characterCount(const QString& text) { return userPerceivedLength(text); }

CaptureTextCardView::CaptureTextCardView(const QString& text, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_title(new KitText(QStringLiteral("Text copied · ") + QLocale().toString(wordCount(text)) + QStringLiteral(" words"),
                          KitFont::make(13, QFont::DemiBold), KitSystemColors::green()))
    , m_text(new QLabel(text))
    , m_count(new KitText(QStringLiteral("%1 characters").arg(characterCount(text)), V3Palette::caption(),
                          KitSystemColors::secondaryLabel()))
    , m_copyAgain(new KitBorderedButton(QStringLiteral("Copy Again"), KitBorderedButton::Size::small))
    , m_edit(new KitBorderedButton(QStringLiteral("Edit Text…"), KitBorderedButton::Size::small))
    , m_close(new V3IconButton(QStringLiteral("xmark"), QStringLiteral("Close"), KitSystemColors::secondaryLabel())) {
    setFixedWidth(cardWidth);
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(new SymbolTile(QStringLiteral("checkmark.circle.fill"), 14, KitSystemColors::green(), QSizeF(18, 18)));
    header->addWidget(m_title);
    header->addStretch(1);
    m_close->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(m_close);
    column->addLayout(header);

    // QLabel otherwise guesses the format, and recognised text that looks like HTML would be
    // rendered instead of shown as it was read.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set before the measurement below, which copies this font.
    m_text->setFont(KitFont::make(12.5, QFont::Normal));
    {
        // At most seven of the label's own lines, measured as it spaces them.
        QLabel probe;
        probe.setFont(m_text->font());
        // Seven X's joined by six line breaks make exactly seven lines, each too short to wrap.
        // The height is set as a maximum, so a shorter text may still take less room.
        probe.setText(QStringList(textLines, QStringLiteral("X")).join(QLatin1Char('\n')));
        m_text->setMaximumHeight(probe.sizeHint().height());
    }
    column->addWidget(new TextWell(m_text));

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(m_copyAgain);
    footer->addWidget(m_edit);
    footer->addStretch(1);
    footer->addWidget(m_count);
    column->addLayout(footer);
    // Under a large desktop text size the card widens for its footer, rather than breaking the count
    // inside a word.
    m_count->setMaxLines(1);
    // Measured after the footer has all its widgets and the count is held to one line, since both
    // affect the size hint. A footer of 310 needs 310 + 12 + 12 = 334, so the card becomes 334
    // wide; one of 280 needs 304 and the card stays at 320.
    setFixedWidth(std::max(cardWidth, footer->sizeHint().width() + column->contentsMargins().left()
                                          + column->contentsMargins().right()));

    // "Copied" only once the clipboard took the text; a copy that did not happen leaves the button as it was.
    connect(m_copyAgain, &QAbstractButton::clicked, this, [this] {
        // An empty callback counts as a copy that did not happen.
        if (m_actions.copyAgain && m_actions.copyAgain()) {
            // Compared before setText, or it would always be false. It is true for the first
            // successful copy and false for repeats, since nothing here sets the label back.
            const bool renamed = m_copyAgain->text() != QStringLiteral("Copied");
            m_copyAgain->setText(QStringLiteral("Copied"));
            m_copyAgain->updateGeometry();
            KitAnnouncement::tellUnlessFocused(*m_copyAgain, QStringLiteral("Copied"), renamed);
        }
    });
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.editText)
            m_actions.editText();
    });
    // Only asks the owner to close; the card does not hide or delete itself.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
}

// The whole header line with the word count, not just a name.
QString CaptureTextCardView::title() const { return m_title->text(); }

QString CaptureTextCardView::characters() const { return m_count->text(); }

// Qt sends the card no leave event when the pointer moves onto one of its children, so hovering
// stays true over the text and the buttons.
void CaptureTextCardView::enterEvent(QEnterEvent*) {
    if (m_actions.hovering)
        m_actions.hovering(true);
}

void CaptureTextCardView::leaveEvent(QEvent*) {
    if (m_actions.hovering)
        m_actions.hovering(false);
}

} // namespace talvorn
