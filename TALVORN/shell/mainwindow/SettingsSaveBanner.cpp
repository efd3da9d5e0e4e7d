#include "TALVORN/shell/mainwindow/SettingsSaveBanner.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"

namespace talvorn {

DSStatusStrip* makeSettingsSaveBanner(SettingsSaveWatch& saves) {
    auto* retry = new KitBorderedButton(QStringLiteral("Try Again"));
    retry->setObjectName(QStringLiteral("settingsSaveRetry"));
    auto* strip = new DSStatusStrip(DSStatusStrip::Tone::critical, saves.failure(), retry);
    strip->setObjectName(QStringLiteral("settingsUnsaved"));
    // Only hidden here: the caller places it, and a strip shown before it has a parent is mapped as a
    // window of its own for a moment, which the window manager may focus.
    if (!saves.hasFailure())
        strip->hide();
    QObject::connect(retry, &KitBorderedButton::clicked, &saves, [&saves] { saves.retry(); });
    QObject::connect(&saves, &SettingsSaveWatch::failureChanged, strip, [strip, &saves] {
        strip->textView()->setText(saves.failure());
        strip->setVisible(saves.hasFailure());
    });
    return strip;
}

} // namespace talvorn
