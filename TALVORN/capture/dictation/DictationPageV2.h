#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>


class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class ApplicationIdentity;
class Defaults;
class Pasteboard;
} // namespace platform

class DictationController;
class DictationPlayback;
class KitText;
struct DictationAppRule;
struct DictationRecord;
struct DictationStatistics;

// The dictation page of the main window: dictation on and off, the key, the totals of the history, how
// it works, a box to try it in, a sound or video file to transcribe, and the Options and History
// sheets. A thin view over the controller: everything it changes goes through the controller's
// operations, and it redraws from the controller's published state. Main thread.
class DictationPageV2 final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        DictationController& dictation;
        platform::Defaults& defaults;
        // Where Copy puts text; none: no Copy buttons.
        platform::Pasteboard* pasteboard = nullptr;
        // The file to transcribe, or empty when the user cancelled; the system's open dialog unless given.
        std::function<QString(QWidget* parent)> chooseFile;
        // Where to save a transcript, given the suggested name, or empty when cancelled.
        std::function<QString(QWidget* parent, const QString& suggested)> chooseSaveFile;
        // An application's desktop file for a style of its own, or empty; the open dialog unless given.
        std::function<QString(QWidget* parent)> chooseApplication;
        // Names the chosen application; none: its desktop-file id stands.
        platform::ApplicationIdentity* applications = nullptr;
        // Keeps a transcript as a new note and answers whether one was made; none: no "Save as Note".
        std::function<bool(const QString& text)> saveNote;
        // The card shown while dictation is off: a scene of dictation at work above `text` and the Turn
        // On button `action`, which it takes; none: the text and the button on a plain empty card.
        std::function<QWidget*(const QString& text, QWidget* action)> offCard = {};
    };

    static const QList<V3SectionItem>& sections();
    static const QList<PageSheet>& pageSheets();
    static const AdaptiveColor& tint();
    static const AdaptiveColor& buttonTint();
    static constexpr int historyRows = 30;

    DictationPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);
    ~DictationPageV2() override;

    V3Page& page() const { return *m_page; }
    DictationPlayback& playback() const { return *m_playback; }

    // The four totals as shown: "Words", "Speed", "Days in a row", "Dictations".
    static QStringList statisticTexts(const DictationStatistics& totals, qsizetype dictations, const QLocale& locale);
    // "1:15 so far · the file is 3:00 long"; the clock text is minutes and seconds, hours from 3,600 s.
    static QString fileProgressText(const QDateTime& since, const QDateTime& now, std::optional<double> length);
    // A history row's subtitle: app · when · N words [· recording].
    static QString historySubtitle(const DictationRecord& record, bool hasRecording, const QDateTime& now);

    // What the page's controls do, for the page and for tests.
    void chooseFile();
    // Takes the first local file; refused while a job works.
    bool dropFiles(const QList<QUrl>& urls);
    void saveTranscript(const QString& text, const QString& name);
    void clearHistory();
    void togglePlayback(const DictationRecord& record, const QString& recording);
    // The add row of Your Words: added and emptied, or kept with the reason it was refused.
    void addWord(const QString& heard, const QString& written);
    void addApplication(const QString& desktopFile);
    // "sends right away · starts small · no full stop", or "As usual".
    static QString appRuleSummary(const DictationAppRule& rule);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildStart();
    QWidget* buildTry();
    QWidget* buildFile();
    QWidget* sheetContent(const PageSheet& sheet);
    QWidget* buildOptions();
    QWidget* buildHistory();
    QWidget* buildWords();
    QWidget* buildApps();
    void refreshSheet();
    void refresh();
    void refreshStart();
    void fillStart();
    void refreshFile();
    void fillFile();
    void refreshHistory();
    void copy(const QString& text);

    Dependencies m_deps;
    V3Page* m_page = nullptr;
    DictationPlayback* m_playback = nullptr;
    QVBoxLayout* m_startColumn = nullptr;
    QVBoxLayout* m_fileColumn = nullptr;
    QTimer* m_fileTicker = nullptr;
    QPointer<QWidget> m_historyHolder;
    QPointer<QWidget> m_optionsHolder;
    QPointer<QWidget> m_wordsHolder;
    QPointer<QWidget> m_appsHolder;
    // The add row's texts live as long as the page; a refused add keeps them with its reason.
    QString m_heard;
    QString m_written;
    QString m_wordProblem;
    QString m_appProblem;
    QPlainTextEdit* m_trial = nullptr;
    KitText* m_tryHint = nullptr;
    // The last problem saving a transcript, shown under it until the next job.
    QString m_saveProblem;
    // The finished transcript went to Notes; false again with every new job and when it is closed.
    bool m_savedNote = false;
};

} // namespace talvorn
