#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace talvorn {

class ClipboardController;
class KitText;
class PanelChoice;
class PanelRow;

// The Clipboard detail of the quick-controls panel: history on or off, and the eight newest records,
// each copied again with a click. A record is marked copied only once its copy succeeded; a refused or
// failed copy shows the controller's reason instead. Main thread only.
class ClipboardDetail final : public QWidget {
    Q_OBJECT

public:
    static constexpr int limit = 8;

    explicit ClipboardDetail(ClipboardController& clipboard, QWidget* parent = nullptr);

    // The newest records, favorites included, stable by creation date, at most eight.
    static QList<ClipboardEntry> recentEntries(const ClipboardLibrary& library);

    void toggleHistory();
    void copyEntry(const QUuid& id);

    const std::optional<QUuid>& copied() const { return m_copied; }
    PanelChoice* historyChoice() const { return m_choice; }
    QList<PanelRow*> rows() const { return m_rows; }
    KitText* emptyText() const { return m_empty; }
    // The reason the last copy did not happen, while one is shown.
    KitText* errorText() const { return m_error; }

private:
    void rebuild();

    QPointer<ClipboardController> m_clipboard;
    std::optional<QUuid> m_copied;
    std::optional<QString> m_failure;
    PanelChoice* m_choice = nullptr;
    QList<PanelRow*> m_rows;
    KitText* m_empty = nullptr;
    KitText* m_error = nullptr;
};

} // namespace talvorn
