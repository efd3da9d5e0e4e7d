#pragma once

#include <QWidget>

namespace talvorn {

class DSStatusStrip;

// Home's word on a desktop that shows no tray: TALVORN's icon is nowhere in the panel, so it says where
// the controls the icon would open are instead. Shown while TrayPresence says no tray shows the item,
// gone the moment one does. Main thread only.
class HomeTrayNote final : public QWidget {
    Q_OBJECT

public:
    static QString text();

    // A part of a page: `parent` is the page's, so showing the note never makes a window of its own.
    explicit HomeTrayNote(QWidget* parent);

    DSStatusStrip* strip() const { return m_strip; }

private:
    void follow(bool trayShown);

    DSStatusStrip* m_strip;
};

} // namespace talvorn
