#include "TALVORN/capture/page/CaptureTextFoundSection.h"

#include "TALVORN/capture/page/CapturePageColors.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

CaptureTextFoundSection::CaptureTextFoundSection(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions)) {
    m_clear = new KitBorderedButton(QStringLiteral("Clear"), KitBorderedButton::Size::small, this);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_actions.clear)
            m_actions.clear();
    });

    auto* card = new V3Card(16);
    m_busy = new QWidget;
    auto* busy = new QHBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(8);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    m_phase = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    m_phase->setMaxLines(1);
    m_cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_actions.cancel)
            m_actions.cancel();
    });
    busy->addWidget(m_progress, 0, Qt::AlignVCenter);
    busy->addWidget(m_phase, 0, Qt::AlignVCenter);
    busy->addStretch(1);
    busy->addWidget(m_cancel, 0, Qt::AlignVCenter);
    m_cancel->setVisible(bool(m_actions.cancel));
    card->addContent(m_busy);

    m_idle = new QWidget;
    auto* idle = new QVBoxLayout(m_idle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(12);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(KitFont::make(14, QFont::Normal));
    // Recognised text can be pages long: the card shows its first lines, the recognition keeps it all.
    // The label's own lines are measured, as its layout spaces them wider than the font's line spacing.
    {
        QLabel probe;
        probe.setFont(m_text->font());
        probe.setText(QStringList(textLines, QStringLiteral("X")).join(QLatin1Char('\n')));
        m_text->setMaximumHeight(probe.sizeHint().height());
    }
    idle->addWidget(m_text);
    auto* actionsRow = new QHBoxLayout;
    actionsRow->setSpacing(8);
    m_copy = new V2Button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), V2Button::Role::primary, captureAccent());
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        // Never on a running recognition or on text that is too long to copy.
        if (m_actions.copy && m_actions.canCopy && m_actions.canCopy())
            m_actions.copy();
    });
    m_edit = new V2Button(QStringLiteral("Edit Text"), QStringLiteral("text.cursor"), V2Button::Role::normal,
                          KitSystemColors::accent());
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.editText)
            m_actions.editText();
    });
    m_message = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_message->setMaxLines(messageLines);
    // Room for all its lines from the start: a height that followed the wrapping came too late for the
    // page, which then took it from the text's last line.
    m_message->setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(m_message->font()).lineSpacing() * messageLines)));
    actionsRow->addWidget(m_copy);
    actionsRow->addWidget(m_edit);
    actionsRow->addStretch(1);
    idle->addLayout(actionsRow);
    // Shown only once placed: a button without a parent made visible is mapped as a window of its own
    // for a moment, which the window manager may focus.
    m_copy->setVisible(m_actions.copy && m_actions.canCopy);
    m_edit->setVisible(bool(m_actions.editText));
    // On its own line under the buttons: beside them it had only what they left and was cut.
    idle->addWidget(m_message);
    card->addContent(m_idle);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    show(CaptureTextFound{});
}

CaptureTextFoundSection::~CaptureTextFoundSection() = default;

void CaptureTextFoundSection::show(const CaptureTextFound& state) {
    m_clear->setVisible(!state.busy && !state.text.isEmpty() && bool(m_actions.clear));
    m_busy->setVisible(state.busy);
    m_idle->setVisible(!state.busy);
    if (state.busy) {
        if (state.progress) {
            m_progress->setRange(0, 1000);
            m_progress->setValue(static_cast<int>(std::lround(std::clamp(*state.progress, 0.0, 1.0) * 1000)));
            m_progress->setFixedWidth(progressWidth);
        } else {
            // No fraction known: the bar only says that it works.
            m_progress->setRange(0, 0);
            m_progress->setFixedWidth(40);
        }
        m_phase->setText(state.phase.isEmpty() ? QStringLiteral("Reading text…") : state.phase);
        return;
    }
    m_text->setText(state.text);
    m_message->setVisible(state.message.has_value());
    m_message->setText(state.message.value_or(QString()));
}

} // namespace talvorn
