#include "TALVORN/capture/coordinator/CaptureCardView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

constexpr QSize thumbnailBox(168, 104);
constexpr int titleWidth = 200;

QPixmap thumbnail(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(thumbnailBox, Qt::KeepAspectRatio));
    return QPixmap::fromImage(reader.read());
}

} // namespace

CaptureCardView::CaptureCardView(const CaptureItem& item, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_actions(std::move(actions))
    , m_feedback(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    const QString name = QFileInfo(item.path).completeBaseName();
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("captureCardTitle"));
    title->setMaximumWidth(titleWidth);
    title->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = title->font();
    font.setPixelSize(12);
    font.setBold(true);
    title->setFont(font);
    // A long name loses its middle, so both the kind and the time stay readable; the whole name is the
    // tooltip.
    title->setText(QFontMetrics(font).elidedText(name, Qt::ElideMiddle, titleWidth));
    title->setToolTip(name);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Close"));
    close->setAutoRaise(true);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("captureCardPicture"));
    picture->setFixedSize(thumbnailBox);
    picture->setAlignment(Qt::AlignCenter);
    if (item.kind == CaptureItem::Kind::image)
        picture->setPixmap(thumbnail(item.path));
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(tr("Copy"), this);
    auto* reveal = new QPushButton(tr("Show in Folder"), this);
    buttons->addWidget(copy);
    if (m_actions.edit && item.kind == CaptureItem::Kind::video) {
        auto* edit = new QPushButton(tr("Edit"), this);
        edit->setObjectName(QStringLiteral("captureCardEdit"));
        edit->setToolTip(tr("Edit in the Motion Editor"));
        connect(edit, &QPushButton::clicked, this, [this] { m_actions.edit(); });
        buttons->addWidget(edit);
    }
    if (m_actions.pin && item.kind == CaptureItem::Kind::image) {
        auto* pin = new QPushButton(tr("Pin"), this);
        pin->setObjectName(QStringLiteral("captureCardPin"));
        pin->setToolTip(tr("Pin Above Windows"));
        connect(pin, &QPushButton::clicked, this, [this] { m_actions.pin(); });
        buttons->addWidget(pin);
    }
    buttons->addWidget(reveal);
    layout->addLayout(buttons);
    m_feedback->setVisible(false);
    layout->addWidget(m_feedback);

    connect(close, &QToolButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        if (!m_actions.copy)
            return;
        m_feedback->setText(tr("Copying…"));
        m_feedback->setVisible(true);
        m_actions.copy([self = QPointer<CaptureCardView>(this)](std::expected<void, QString> copied) {
            if (self)
                self->m_feedback->setText(copied ? tr("Copied.") : copied.error());
        });
    });
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_actions.reveal)
            m_actions.reveal();
    });
}

CaptureNoticeView::CaptureNoticeView(const QString& text, std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("captureNoticeText"));
    label->setWordWrap(true);
    label->setMinimumWidth(260);
    label->setMaximumWidth(340);
    auto* button = new QToolButton(this);
    button->setText(QStringLiteral("✕"));
    button->setToolTip(tr("Close"));
    button->setAutoRaise(true);
    layout->addWidget(label, 1);
    layout->addWidget(button, 0, Qt::AlignTop);
    connect(button, &QToolButton::clicked, this, [close] {
        if (close)
            close();
    });
}

CaptureCountdownView::CaptureCountdownView(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    QFont font = m_label->font();
    font.setPixelSize(64);
    font.setBold(true);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumSize(96, 96);
    layout->addWidget(m_label);
}

void CaptureCountdownView::setRemaining(int seconds) {
    m_remaining = seconds;
    m_label->setText(QString::number(seconds));
}

} // namespace talvorn
