#pragma once

#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteResult.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteStats.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteStyledText.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class ApplicationIdentity;
class Defaults;
class KeySender;
class Pasteboard;
} // namespace platform

// The one controller of clean paste: the user's options and running totals in the settings, the
// automatic watch that rewrites each new copy as cleaned text, cleaning on demand and clean-and-paste.
// Main thread; who copied is asked, and the cleaning itself runs, on the thread pool, because the
// copier's processes and the user's patterns may take their time, and its result is written back only
// when the clipboard still holds what was read.
class CleanPasteController final : public QObject {
    Q_OBJECT

public:
    struct Last {
        QDateTime date;
        QString summary;
        bool operator==(const Last&) const = default;
    };

    struct Dependencies {
        platform::Defaults& defaults;
        platform::Pasteboard& pasteboard;
        platform::KeySender& keys;
        // Names the application that copied and the one in front; without it no copy is excluded by
        // its application.
        const platform::ApplicationIdentity* identity = nullptr;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    // What is read of a copy before it is cleaned: enough to clean it away from the clipboard.
    struct Contents {
        QString text;
        // Read only when links are kept or the copy has no plain text.
        std::optional<CleanPasteStyledText> styled;
        bool rich = false;
        // The copy offered itself as a single link (a URI list of one web address).
        bool offersLink = false;
    };
    struct MarkedText {
        QString text;
        QStringList links;
    };
    struct RebuiltLinks {
        QString text;
        CleanPasteStyledText styled;
        bool keptLink = false;
    };

    static constexpr int watchPeriodMs = 250;
    static constexpr qsizetype maximumTextBytes = 4000000;
    static constexpr qsizetype maximumHtmlBytes = 512000;
    static constexpr int modifierPollMs = 50;
    static constexpr int modifierPolls = 30;
    static constexpr int pasteDelayMs = 40;
    // The type under which a writer names itself by its desktop-file id, and TALVORN's own.
    static constexpr const char* sourceType = "org.nspasteboard.source";
    static constexpr const char* ownApplicationID = "talvorn";
    static constexpr const char* uriListType = "text/uri-list";
    static const QString& nothingToCleanMessage();

    // Desktop-file ids of password managers, whose copies are never touched whatever the options say.
    static const QStringList& passwordManagerApps();
    static const QStringList& richTextTypes();
    static bool isFileOrImageType(const QString& type);

    explicit CleanPasteController(Dependencies dependencies, QObject* parent = nullptr);
    ~CleanPasteController() override;

    const CleanPasteOptions& options() const { return m_options; }
    const CleanPasteStats& stats() const { return m_stats; }
    const std::optional<Last>& last() const { return m_last; }
    bool skipsNext() const { return m_skipsNext; }
    void setSkipsNext(bool skipsNext);
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);
    bool isEnabled() const { return m_isEnabled; }
    // Set by the application model from the Clipboard module; takes effect at restartWatcher.
    void setEnabled(bool enabled);
    bool isWatching() const { return m_watch.isActive(); }
    // A look runs: who copied is asked, then the copy cleaned, on the thread pool.
    bool isCleaning() const { return m_cleaning; }

    // The one way to change the settings: stored and the watch restarted when they differ.
    void setOptions(const CleanPasteOptions& options);
    // Stops the watch and starts it again while enabled with automatic cleaning, primed with the
    // clipboard's change count so that what is there already is never cleaned.
    void restartWatcher();
    // One look of the automatic watch at the clipboard. Who copied is asked on the thread pool (it may
    // read /proc and ask the X server, and wait for a copier's processes to end); the answer is done
    // once the look has rewritten the copy or left it alone. A look that runs answers its own.
    QFuture<void> checkPasteboard();
    // Cleans what is on the clipboard now; true when it was rewritten. Publishes a message either way.
    QFuture<bool> cleanNow();
    // Cleans, then pastes into the focused window once the user has let go of the modifier keys.
    void cleanAndPaste();
    // For the clipboard history, run right before it reads a new copy: it reads once the answer is
    // done, so that it records the copy already cleaned, or as it was, and never both. Holds the
    // controller weakly.
    std::function<QFuture<void>()> beforeCaptureHook();

    // What may be cleaned of the clipboard, read on the calling thread; none leaves it alone: several
    // files, pictures, secrets, TALVORN's own marked writes, no text or too much of it, and a restored
    // copy unless the user `asked` for the clean.
    static std::optional<Contents> readContents(platform::Pasteboard& pasteboard, const CleanPasteOptions& options,
                                                bool asked = false);
    // Cleans read contents; pure, any thread. None when there is nothing to write back.
    static std::optional<CleanPasteResult> cleanContents(const Contents& contents, const CleanPasteOptions& options,
                                                         bool forced);
    static std::optional<CleanPasteStyledText> readRichText(platform::Pasteboard& pasteboard, const QStringList& types);
    static MarkedText markLinks(const CleanPasteStyledText& styled);
    static RebuiltLinks rebuildLinks(const QString& marked, const QStringList& links);

signals:
    void optionsChanged();
    void statsChanged();
    void lastChanged();
    void skipsNextChanged();
    void messageChanged();
    void isEnabledChanged();

private:
    QFuture<std::optional<CleanPasteResult>> clean(bool forced);
    void writeResult(const CleanPasteResult& result);
    // The applications a copy counts as: its copier and what was found to have run it, then the one in
    // front; `untraced` when its maker is not identified while one of `excluded` may copy through
    // copiers for others. Any thread.
    struct Copying {
        QStringList applications;
        bool untraced = false;
    };
    static Copying copyingApplications(const platform::ApplicationIdentity& identity, std::optional<qint64> pid,
                                       quint32 owner, quint32 focused, const QSet<QString>& excluded);
    bool isExcluded(const QStringList& applications) const;
    QSet<QString> historyExclusions() const;
    void pasteWhenReleased(int polls);

    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    platform::KeySender& m_keys;
    const platform::ApplicationIdentity* m_identity;
    std::function<QDateTime()> m_now;

    CleanPasteOptions m_options;
    CleanPasteStats m_stats;
    std::optional<Last> m_last;
    bool m_skipsNext = false;
    std::optional<QString> m_message;
    bool m_isEnabled = false;
    QTimer m_watch;
    std::optional<qint64> m_lastChange;
    std::optional<qint64> m_ownChange;
    // A look runs; further looks wait for it, and history with them.
    bool m_cleaning = false;
    QFuture<void> m_look;
};

} // namespace talvorn
