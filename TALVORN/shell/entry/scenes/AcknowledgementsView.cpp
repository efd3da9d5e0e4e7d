#include "TALVORN/shell/entry/scenes/AcknowledgementsView.h"

#include "TALVORN/shell/entry/scenes/SceneResources.h"

#include <QFile>
#include <QPlainTextEdit>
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
    , m_text(new QPlainTextEdit(this)) {
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(textInset);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setMinimumSize(minimumScrollSize);
    m_text->setAccessibleName(QStringLiteral("Acknowledgements"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
}

QString AcknowledgementsView::text() const {
    return m_text->toPlainText();
}

QString AcknowledgementsView::readNotices(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unavailableText();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unavailableText();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return unavailableText();
    return text;
}

void AcknowledgementsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    m_text->setPlainText(readNotices(m_noticesPath));
}

} // namespace talvorn
