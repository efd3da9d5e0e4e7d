/*
 * Shows a notice strip on Home for as long as TrayPresence reports no tray showing the icon. The
 * constructor reads the present state once and afterwards follows the shownChanged signal, both
 * through follow.
 */
#include "TALVORN/shell/home/HomeTrayNote.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/shell/delegate/TrayPresence.h"

#include <QVBoxLayout>

namespace talvorn {

QString HomeTrayNote::text() {
    return QStringLiteral("This desktop shows no tray, so TALVORN has no icon in its panel. The quick controls the "
                          "icon opens are in File › Quick Controls in this window.");
}

HomeTrayNote::HomeTrayNote(QWidget* parent)
    : QWidget(parent)
    , m_strip(new DSStatusStrip(DSStatusStrip::Tone::info, text())) {
    setObjectName(QStringLiteral("homeTrayNote"));
    m_strip->setObjectName(QStringLiteral("homeTrayNoteStrip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_strip);
    TrayPresence& presence = TrayPresence::instance();
    // Connected before the first reading below; passing this as context ends the connection when
    // the note is destroyed.
    connect(&presence, &TrayPresence::shownChanged, this, &HomeTrayNote::follow);
    follow(presence.shown());
}

void HomeTrayNote::follow(bool trayShown) {
    setVisible(!trayShown);
}

} // namespace talvorn
