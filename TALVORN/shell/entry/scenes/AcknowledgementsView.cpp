/*
 * Loads the notices on the first show event: readNotices turns the file into text, linkedHtml
 * turns that into markup, and the text browser displays it. A failed read comes back as an
 * ordinary sentence and takes the same path, so there is no separate error state to handle.
 */
#include "TALVORN/shell/entry/scenes/AcknowledgementsView.h"

#include "TALVORN/shell/entry/scenes/SceneResources.h"

#include <QFile>
#include <QDialogButtonBox>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int textInset = 24;
constexpr QSize minimumScrollSize(420, 340);

} // namespace

QString AcknowledgementsView::bundledNoticesPath() {
    ensureSceneResources();
    return QStringLiteral(":/talvorn/scenes/ThirdPartyNotices.txt");
}

QString AcknowledgementsView::unavailableText() {
    return QStringLiteral("Acknowledgements could not be loaded. Reopen TALVORN and try again.");
}

AcknowledgementsView::AcknowledgementsView(QWidget* parent)
    : AcknowledgementsView(bundledNoticesPath(), parent) {}

AcknowledgementsView::AcknowledgementsView(QString noticesPath, QWidget* parent)
    : QWidget(parent)
    , m_noticesPath(std::move(noticesPath))
    , m_text(new QTextBrowser(this)) {
    // Read-only text without a caret: selectable, links followed with the mouse or Tab and Return.
    m_text->setOpenExternalLinks(true);
    m_text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(textInset);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setMinimumSize(minimumScrollSize);
    m_text->setAccessibleName(QStringLiteral("Acknowledgements"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { window()->close(); });

    auto* layout = new QVBoxLayout(this);
    // No side margins here, so the scroll bar reaches the window's edge; the text gets its inset
    // from the document margin and the button from its own row.
    layout->setContentsMargins(0, 0, 0, textInset / 2);
    layout->addWidget(m_text);
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(textInset, 0, textInset, 0);
    buttonRow->addWidget(buttons);
    layout->addLayout(buttonRow);
}

QString AcknowledgementsView::linkedHtml(const QString& notices) {
    // The match stops at white space, angle brackets, quotes and closing brackets, so an address
    // written in parentheses does not swallow the closing one.
    static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"')\]]+)"));
    QString html;
    qsizetype at = 0;
    for (auto it = address.globalMatch(notices); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        html += notices.mid(at, match.capturedStart() - at).toHtmlEscaped();
        // A sentence's full stop or comma after an address is not part of it.
        QString url = match.captured();
        while (!url.isEmpty() && QStringLiteral(".,;:").contains(url.back()))
            url.chop(1);
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
        // Advances only past the trimmed address, so the chopped punctuation goes out as plain
        // text with the next piece. A 15-character address at position 4 with a full stop is
        // captured as 16; one is chopped, and the next piece starts at 4 + 15 = 19, on the full
        // stop.
        at = match.capturedStart() + url.size();
    }
    html += notices.mid(at).toHtmlEscaped();
    return QStringLiteral("<div style=\"white-space: pre-wrap\">%1</div>").arg(html);
}

QString AcknowledgementsView::text() const {
    return m_text->toPlainText();
}

QString AcknowledgementsView::readNotices(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unavailableText();
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this check half the notices
    // could pass for all of them.
    if (file.error() != QFileDevice::NoError)
        return unavailableText();
    // Stateless makes a sequence cut off at the end of the file an error instead of being held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so hasError() means something only after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return unavailableText();
    return text;
}

void AcknowledgementsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    // Set whatever the read gave: this view keeps the unavailable sentence too, and only a new
    // view tries the file again.
    m_loaded = true;
    m_text->setHtml(linkedHtml(readNotices(m_noticesPath)));
}

} // namespace talvorn
