#pragma once

#include "TALVORN/clipboard/cleanpaste/CleanPasteReport.h"

#include <QWidget>

class QPlainTextEdit;

namespace talvorn {

class CleanPasteController;
class KitText;

// The "Try it" card of the clean-paste page: the user's text on one side, what clean paste makes of it
// with the current options on the other, and a line saying what went. Never touches the clipboard or
// the controller's totals. The cleaning runs on the thread pool (a user's pattern may be slow); only
// the answer for the latest text and options is shown.
class CleanPasteTryIt final : public QWidget {
    Q_OBJECT

public:
    static const QString& sample();

    explicit CleanPasteTryIt(CleanPasteController& cleaner, QWidget* parent = nullptr);

    QString trial() const;
    void setTrial(const QString& text);
    QString pasted() const;
    QString summary() const;
    // False while a cleaning of the current text runs.
    bool isCurrent() const { return m_shownGeneration == m_generation; }

    // "… removed." for a report that did something, "Nothing to clean in this text." otherwise.
    static QString summaryLine(const CleanPasteReport& report);

private:
    void clean();

    CleanPasteController& m_cleaner;
    QPlainTextEdit* m_copied;
    QPlainTextEdit* m_pasted;
    KitText* m_summary;
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;
};

} // namespace talvorn
