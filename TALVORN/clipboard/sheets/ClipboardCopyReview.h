#pragma once

#include "TALVORN/clipboard/sheets/ClipboardSheet.h"
#include "TALVORN/clipboard/store/ClipboardCopyFormat.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QList>
#include <QUuid>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace talvorn {

// The sheet in which chosen records are reviewed before going back on the clipboard: all at once (as
// they are or joined into one text), one at a time in a chosen order, or as a Paste Sequence. It keeps
// no storage: every copy goes through the controller with the revision the records were chosen at, so
// a library that changed underneath is never copied from.
class ClipboardCopyReview final : public ClipboardSheet {
    Q_OBJECT

public:
    // The separator menu, in order: its title and the separator it sets.
    static const QList<std::pair<QString, QString>>& separators();

    ClipboardCopyReview(ClipboardController& controller, QList<ClipboardEntry> entries, QUuid revision,
                        QWidget* parent = nullptr);

    bool isStale() const;
    bool canCopyTogether() const;
    bool canStartSequence() const;

    void moveUp(int row);
    void moveDown(int row);
    void setFormat(ClipboardCopyFormat format);
    void setSeparator(const QString& separator);
    void copyTogether();
    void copyNext();
    void startSequence();

    const QList<ClipboardEntry>& entries() const { return m_entries; }
    ClipboardCopyFormat format() const { return m_format; }
    const QString& separator() const { return m_separator; }
    int nextIndex() const { return m_nextIndex; }
    bool hasCopied() const { return m_hasCopied; }

    QPushButton& copyNextButton() const { return *m_copyNextButton; }
    QPushButton& copyTogetherButton() const { return *m_copyTogetherButton; }
    QPushButton& sequenceButton() const { return *m_sequenceButton; }
    QPushButton& closeButton() const { return *m_closeButton; }
    QLabel& allCopiedLabel() const { return *m_allCopied; }
    QLabel& staleLabel() const { return *m_stale; }
    QLabel& joinWarning() const { return *m_joinWarning; }
    QPlainTextEdit& joinPreview() const { return *m_joinPreview; }
    QLabel& joinCount() const { return *m_joinCount; }
    QLabel& messageLabel() const { return *m_message; }
    QToolButton& upButton(int row) const { return *m_rowButtons.at(row).first; }
    QToolButton& downButton(int row) const { return *m_rowButtons.at(row).second; }

private:
    void copy(const QList<QUuid>& ids, ClipboardCopyFormat format, bool advance);
    QList<QUuid> ids() const;
    void rebuildRows();
    void refresh();

    QList<ClipboardEntry> m_entries;
    QUuid m_revision;
    ClipboardCopyFormat m_format = ClipboardCopyFormat::original;
    QString m_separator = QStringLiteral("\n");
    int m_nextIndex = 0;
    bool m_hasCopied = false;

    QVBoxLayout* m_rows = nullptr;
    QList<std::pair<QToolButton*, QToolButton*>> m_rowButtons;
    QComboBox* m_formatPicker = nullptr;
    QWidget* m_joinedSection = nullptr;
    QLineEdit* m_separatorField = nullptr;
    QLabel* m_joinWarning = nullptr;
    QPlainTextEdit* m_joinPreview = nullptr;
    QLabel* m_joinCount = nullptr;
    QLabel* m_stale = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_copyNextButton = nullptr;
    QLabel* m_allCopied = nullptr;
    QPushButton* m_sequenceButton = nullptr;
    QPushButton* m_copyTogetherButton = nullptr;
};

} // namespace talvorn
