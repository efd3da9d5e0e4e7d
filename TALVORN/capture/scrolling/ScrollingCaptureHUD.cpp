/*
 * Lays out a symbol, two stacked labels and three buttons in one row, and ties them to a capture
 * session. Clicks go straight to the session, and its changed signal comes back to refresh(),
 * which copies the title, the note and the automatic state into the widgets. The session is held
 * through a QPointer, so a click or refresh after its destruction does nothing.
 */
#include "TALVORN/capture/scrolling/ScrollingCaptureHUD.h"
#include "TALVORN/kit/KitFont.h"

#include "TALVORN/capture/scrolling/ScrollingCapture.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

ScrollingCaptureHUD::ScrollingCaptureHUD(ScrollingCapture& session, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_title(new QLabel(this))
    , m_note(new QLabel(this))
    , m_automatic(new QPushButton(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_done(new QPushButton(tr("Done"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    auto* symbol = new QLabel(this);
    // Read once: the symbol is drawn in this colour and at the pixel ratio of this moment, and
    // refresh() redoes neither.
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    symbol->setPixmap(KitSymbols::pixmap(QStringLiteral("arrow.down.to.line.compact"),
                                         KitSymbols::sideForFont(16), secondary, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    QFont titleFont = KitFont::make(13, QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("scrollingTitle"));
    QFont noteFont = KitFont::make(11, QFont::Normal);
    m_note->setFont(noteFont);
    m_note->setObjectName(QStringLiteral("scrollingNote"));
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, secondary);
    m_note->setPalette(notePalette);
    column->addWidget(m_title);
    column->addWidget(m_note);
    // Stretch 1 gives the labels the spare width, while the symbol and the buttons have stretch 0.
    row->addLayout(column, 1);

    for (QPushButton* button : {m_automatic, m_cancel, m_done}) {
        QFont small = KitFont::make(11, QFont::Normal);
        button->setFont(small);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    m_done->setDefault(true);

    connect(m_automatic, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->toggleAutomatic();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->finish(true);
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->finish(false);
    });
    connect(&session, &ScrollingCapture::changed, this, &ScrollingCaptureHUD::refresh);
    // The signal reports only later changes, and m_automatic was made without text, so the bar
    // would stay blank until the first one.
    refresh();
}

void ScrollingCaptureHUD::refresh() {
    if (!m_session)
        return;
    m_title->setText(m_session->title());
    m_note->setText(m_session->note());
    // The text names what the next click does, so it reads "Stop Scrolling" while automatic() is
    // true.
    m_automatic->setText(m_session->automatic() ? tr("Stop Scrolling") : tr("Scroll for Me"));
}

} // namespace talvorn
