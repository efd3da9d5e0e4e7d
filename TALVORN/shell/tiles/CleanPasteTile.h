#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class CleanPasteController;
class DSChip;
class TileHeader;

// The Clean Paste control tile: whether every copy is cleaned, a chip that switches automatic cleaning
// and one that cleans the clipboard now. The switch is saved by the controller itself, with its own
// rules for the stored options and the watch. Main thread only.
class CleanPasteTile final : public QWidget {
    Q_OBJECT

public:
    explicit CleanPasteTile(CleanPasteController& cleaner, QWidget* parent = nullptr);

    QAbstractButton* switchChip() const;
    QAbstractButton* cleanNowChip() const;
    QString subtitle() const;

private:
    void refresh();
    void flipAutomatic();

    QPointer<CleanPasteController> m_cleaner;
    TileHeader* m_header;
    DSChip* m_switch;
    DSChip* m_cleanNow;
};

} // namespace talvorn
