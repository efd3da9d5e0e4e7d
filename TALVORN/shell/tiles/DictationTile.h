#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class DictationController;
class DSChip;
class TileHeader;

// The Dictation control tile: whether dictation is on and which key to hold, and a chip that switches
// it. Turning it off also ends a dictation under way. Main thread only.
class DictationTile final : public QWidget {
    Q_OBJECT

public:
    explicit DictationTile(DictationController& dictation, QWidget* parent = nullptr);

    QAbstractButton* switchChip() const;
    QString subtitle() const;

private:
    void refresh();
    void flip();

    QPointer<DictationController> m_dictation;
    TileHeader* m_header;
    DSChip* m_switch;
};

} // namespace talvorn
