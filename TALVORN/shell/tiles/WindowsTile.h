#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class AppModel;

// The Windows control tile: the front window of another application to the left half, filling the
// screen, or to the right half. Without window control it only asks for the permission again; the
// outcome of an arrangement is the model's own feedback. Holds no state. Main thread only.
class WindowsTile final : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the tile.
    explicit WindowsTile(AppModel& model, QWidget* parent = nullptr);

    // A chip's action.
    void move(WindowArrangement arrangement);
    // "Left", "Fill", "Right".
    const QList<QAbstractButton*>& chips() const { return m_chips; }

private:
    void refresh();

    AppModel& m_model;
    QList<QAbstractButton*> m_chips;
};

} // namespace talvorn
