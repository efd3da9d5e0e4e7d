/*
 * Shows one of two sentences, chosen by a flag that polls the given function every two seconds.
 * The flag's change signal leads to refresh(), which sets the sentence for the value the flag then
 * holds; the constructor calls it once for the first sentence.
 */
#include "TALVORN/shell/notch/NotchCallPermissionHint.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/notch/NotchPolledFlag.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include <QHBoxLayout>

namespace talvorn {

using namespace std::chrono_literals;

NotchCallPermissionHint::NotchCallPermissionHint(std::function<bool()> watched, QWidget* parent)
    : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Empty for now, as the sentence depends on the flag made below; refresh() reads the flag and
    // so must come after it.
    m_text = notchsettings::smallNote(QString());
    line->addWidget(m_text, 1);
    m_need = new NotchPolledFlag(this, 2s, std::move(watched), {});
    connect(m_need, &NotchPolledFlag::changed, this, &NotchCallPermissionHint::refresh);
    refresh();
}

QString NotchCallPermissionHint::watchedText() {
    return QStringLiteral("An incoming call shows here, announced in a notification or ringing in a call app's "
                          "window, whose Answer and Decline buttons the island presses for you. No contacts are read.");
}

QString NotchCallPermissionHint::waitingText() {
    return QStringLiteral("Incoming calls show once the desktop's notifications can be watched. No contacts are "
                          "read.");
}

void NotchCallPermissionHint::refresh() { m_text->setText(m_need->value() ? watchedText() : waitingText()); }

} // namespace talvorn
