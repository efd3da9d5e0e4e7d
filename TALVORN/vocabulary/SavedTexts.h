#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace talvorn {

// The clipboard's saved texts as another tool shows them: the list with whether each has blanks to
// fill, copying one, asking the saved-texts view to open on one, and the typing shortcuts' switch,
// moment and state. The snippets implement it and the shell hands it to the Text page, so the page
// needs nothing else of the clipboard. Main thread: every call and every signal.
class SavedTexts : public QObject {
    Q_OBJECT

public:
    // One saved text as it is listed.
    struct Text {
        QUuid id;
        QString title;
        QString text;
        // Blanks to fill in, or blanks that cannot be read: copying it as it stands is not possible.
        bool hasBlanks = false;
        friend bool operator==(const Text&, const Text&) = default;
    };

    // Where typing shortcuts stand in this session.
    enum class TypingStatus { off, running, needsInputMonitoring, needsAccessibility, noAbbreviations };

    using QObject::QObject;

    // In the library's order.
    virtual QList<Text> texts() const = 0;
    // Puts `text` on the clipboard with its date and time filled in; false when it has blanks, cannot
    // be filled in, or the clipboard did not take it.
    virtual bool copy(const Text& text) = 0;
    // The saved-texts view opens on the text with this id the next time it is shown.
    virtual void request(const QUuid& id) = 0;

    virtual bool typingShortcutsOn() const = 0;
    // After a space rather than right away.
    virtual bool typesAfterSpace() const = 0;
    virtual TypingStatus typingStatus() const = 0;
    // Each stores only a real change.
    virtual void setTypingShortcutsOn(bool on) = 0;
    virtual void setTypesAfterSpace(bool afterSpace) = 0;
    // Asks the session again whether typed keys can be seen and typed.
    virtual void checkTypingAgain() = 0;

signals:
    void textsChanged();
    // The switch, the moment or the state changed.
    void typingChanged();
};

} // namespace talvorn
