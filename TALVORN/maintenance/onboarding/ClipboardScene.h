#pragma once

#include "TALVORN/maintenance/onboarding/TourLoop.h"
#include "TALVORN/maintenance/onboarding/TourScene.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <chrono>

namespace talvorn {

// The clipboard history at work: copied items stack up one by one, newest on top, then the paste keys
// go down and the newest is picked, and the list empties again. n items give n + 3 phases of 0.9
// seconds; with reduce motion on it shows the paste moment.
class ClipboardScene final : public TourScene {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{900};

    struct Item {
        QString symbol;
        QString title;
        QColor tint;
        friend bool operator==(const Item&, const Item&) = default;
    };
    // What the scene shows wherever it illustrates the clipboard.
    static const QList<Item>& demoItems();

    // What one phase shows: the items listed, top to bottom, as indices into the items; whether the
    // top one is picked; whether the keys are down.
    struct Look {
        QList<int> rows;
        bool picked = false;
        bool keysDown = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(int itemCount, int phase);

    // The paste keys drawn under the list, left to right.
    static const QStringList& pasteKeys();
    // The font the keys' names are drawn in; it follows the desktop's text size.
    static QFont keyFont();
    // Where each paste key's cap is drawn, in the scene's coordinates and pasteKeys() order: every cap
    // as wide as its name in keyFont() plus its padding (never narrower than at the usual text size),
    // the gaps between them kept, the row centred under the list. Held down, each shrinks about its
    // centre and still holds its name.
    static QList<QRectF> keyCapRects(bool keysDown);

    explicit ClipboardScene(QList<Item> items, QObject* parent = nullptr);

    TourLoop& loop() { return m_loop; }

    void paint(QPainter& painter, bool reduceMotion) const override;
    void setShown(bool shown, bool reduceMotion) override;

private:
    QList<Item> m_items;
    TourLoop m_loop;
};

} // namespace talvorn
