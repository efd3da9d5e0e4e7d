/*
 * Turns the model's last outcome for one module into a symbol, a sentence and a spoken text, and
 * shows the first two in one row. Both model signals lead to refresh, which asks content for the
 * current value, stores it in m_shown and then fills the labels from that copy. With no outcome
 * the widget hides itself.
 */
#include "TALVORN/windows/modelviews/WindowActionFeedbackView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace talvorn {

namespace {

constexpr qreal captionPixels = 11;
const QString succeeded = QStringLiteral("checkmark.circle.fill");
const QString failed = QStringLiteral("exclamationmark.triangle.fill");

} // namespace

WindowActionFeedbackView::WindowActionFeedbackView(WindowManagementModel& model, TalvornModule module, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_module(module)
    , m_symbol(new QLabel(this))
    , m_message(new KitText(QString(), KitFont::make(captionPixels, QFont::Normal), KitSystemColors::label(), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_message, 1);
    // Both signals are taken whatever the module: one meant for the other page costs a refresh
    // that arrives at the same content. The direct refresh at the end picks up an outcome
    // published before this view existed.
    connect(&m_model, &WindowManagementModel::windowManagementFeedbackChanged, this, &WindowActionFeedbackView::refresh);
    connect(&m_model, &WindowManagementModel::windowActionFeedbackChanged, this, &WindowActionFeedbackView::refresh);
    refresh();
}

std::optional<WindowActionFeedbackView::Content> WindowActionFeedbackView::content(const WindowManagementModel& model,
                                                                                 TalvornModule module) {
    if (module == TalvornModule::windows) {
        const std::optional<WindowManagementFeedback>& feedback = model.windowManagementFeedback();
        if (!feedback)
            return std::nullopt;
        const bool success = isSuccess(feedback->result);
        // The symbol shows the outcome only to the eye, so the spoken text puts it into words
        // first: a failed result with the message "No room" reads "Window arrangement did not
        // complete. No room".
        return Content{success ? succeeded : failed, feedback->message,
                       (success ? QStringLiteral("Window arrangement succeeded. ")
                                : QStringLiteral("Window arrangement did not complete. ")) +
                           feedback->message};
    }
    if (module == TalvornModule::switcher) {
        const std::optional<WindowActionFeedback>& feedback = model.windowActionFeedback();
        if (!feedback)
            return std::nullopt;
        // Here activated is the one result that counts as success; the others take the warning
        // symbol.
        const bool success = feedback->result == WindowActivationResult::activated;
        return Content{success ? succeeded : failed, feedback->message,
                       (success ? QStringLiteral("Window activation succeeded. ")
                                : QStringLiteral("Window activation did not complete. ")) +
                           feedback->message};
    }
    return std::nullopt;
}

void WindowActionFeedbackView::refresh() {
    m_shown = content(m_model, m_module);
    setVisible(m_shown.has_value());
    // The labels keep their old contents while hidden; the next outcome overwrites them.
    if (!m_shown)
        return;
    const qreal side = KitSymbols::sideForFont(captionPixels);
    m_symbol->setPixmap(
        KitSymbols::pixmap(m_shown->symbol, side, KitSystemColors::label().resolve(KitEnvironment::appearance(this)), devicePixelRatioF()));
    // Rounded up so that a fractional side is not clipped: 13.2 would give a label of 14 by 14.
    m_symbol->setFixedSize(QSize(int(std::ceil(side)), int(std::ceil(side))));
    m_message->setText(m_shown->message);
    setAccessibleName(m_shown->accessibleText);
}

} // namespace talvorn
