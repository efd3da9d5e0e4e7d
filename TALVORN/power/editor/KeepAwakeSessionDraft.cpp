/*
 * Turns what the user filled in for a new keep-awake session into a button title, a message about
 * what is missing and, at the end, a request to the controller. The methods switch on lengthChoice
 * and read that kind's fields, so values entered for another kind stay put without effect. Minutes
 * are kept as typed text and parsed again on every call, which makes the title, the message and
 * the request agree on one reading. The start method does not consult validationMessage, so
 * callers check that first.
 */
#include "TALVORN/power/editor/KeepAwakeSessionDraft.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include <cmath>
#include <limits>

namespace talvorn {
namespace {

// A decimal integer with an optional sign and nothing else; none beyond the signed 64-bit range.
std::optional<qint64> wholeNumber(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    qsizetype index = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        index = 1;
    }
    // A sign with no digit after it is no number.
    if (index == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return std::nullopt;
        const int digit = character.unicode() - '0';
        // Tested before the multiplication, because signed overflow is undefined. The largest
        // value ends in 7: after 922337203685477580 a 7 still fits, while an 8 lowers the quotient
        // to 922337203685477579 and the text is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// White space at both ends, but not line breaks.
QString trimmedSpaces(const QString& text) {
    // A line break left at an end makes wholeNumber refuse the text: "30" between two spaces reads
    // as 30, "30" followed by a line feed as none.
    const auto isSpace = [](QChar character) {
        return character.isSpace() && character != QLatin1Char('\n') && character != QLatin1Char('\r') &&
               character != QChar(0x2028) && character != QChar(0x2029) && character != QChar(0x0B) &&
               character != QChar(0x0C) && character != QChar(0x85);
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

KeepAwakeSessionDraft KeepAwakeSessionDraft::fresh(const QDateTime& now) {
    KeepAwakeSessionDraft draft;
    // The struct gives the end time no default, so a draft not made here starts with an invalid
    // one, which validationMessage refuses for the kind `until`.
    draft.endTime = now.addSecs(3600);
    return draft;
}

std::optional<qint64> KeepAwakeSessionDraft::typedMinutes() const {
    // Stricter than durationSeconds: "60" after a leading space still gives a session of an hour
    // but matches no preset.
    return wholeNumber(minutesText);
}

std::optional<double> KeepAwakeSessionDraft::durationSeconds() const {
    const auto minutes = wholeNumber(trimmedSpaces(minutesText));
    // The upper bound is the same seven days that validationMessage allows for an end time: 10,080
    // minutes are 604,800 seconds.
    if (!minutes || *minutes < 1 || *minutes > longestMinutes)
        return std::nullopt;
    return double(*minutes) * 60;
}

QString KeepAwakeSessionDraft::startTitle(const QLocale& locale) const {
    switch (lengthChoice) {
    case KeepAwakeSessionKind::indefinitely:
        return QStringLiteral("Stay Awake");
    case KeepAwakeSessionKind::duration: {
        const auto seconds = durationSeconds();
        if (!seconds)
            return QStringLiteral("Stay Awake");
        // Whole minutes times 60 are exact in a double, so the division gives back the number that
        // was typed.
        const qint64 minutes = qint64(*seconds / 60);
        // Hours are shown only when they come out even: 120 becomes "2 h", 90 stays "90 min".
        if (minutes >= 60 && minutes % 60 == 0)
            return QStringLiteral("Stay Awake for %1 h").arg(minutes / 60);
        return QStringLiteral("Stay Awake for %1 min").arg(minutes);
    }
    case KeepAwakeSessionKind::until:
        return QStringLiteral("Stay Awake until ") + locale.toString(endTime.time(), QLocale::ShortFormat);
    case KeepAwakeSessionKind::application:
        return selectedApplication ? QStringLiteral("Stay Awake while ") + selectedApplication->name +
                                         QStringLiteral(" is open")
                                   : QStringLiteral("Stay Awake");
    case KeepAwakeSessionKind::file:
        return QStringLiteral("Stay Awake until it finishes");
    case KeepAwakeSessionKind::process:
        return QStringLiteral("Stay Awake while it runs");
    }
    return QStringLiteral("Stay Awake");
}

std::optional<QString> KeepAwakeSessionDraft::validationMessage(const QDateTime& now) const {
    switch (lengthChoice) {
    case KeepAwakeSessionKind::indefinitely:
        return std::nullopt;
    case KeepAwakeSessionKind::duration:
        return durationSeconds() ? std::nullopt : std::optional(QStringLiteral("Enter 1 to 10,080 minutes."));
    case KeepAwakeSessionKind::until: {
        // Counted in milliseconds, so an end less than a second away is still in the future. An
        // end equal to `now` gives 0 and is refused, as is an invalid one; exactly seven days
        // passes.
        const double seconds = double(now.msecsTo(endTime)) / 1000.0;
        if (!endTime.isValid() || !(seconds > 0) || !std::isfinite(seconds) || seconds > 604'800)
            return QStringLiteral("Choose a future end time or a duration of up to 7 days.");
        return std::nullopt;
    }
    case KeepAwakeSessionKind::application:
        return selectedApplication ? std::nullopt : std::optional(QStringLiteral("Pick an app."));
    case KeepAwakeSessionKind::file:
        return selectedFile ? std::nullopt : std::optional(QStringLiteral("Pick the file."));
    case KeepAwakeSessionKind::process:
        return selectedProcess ? std::nullopt : std::optional(QStringLiteral("Pick a task."));
    }
    return std::nullopt;
}

void KeepAwakeSessionDraft::start(KeepAwakeController& controller) const {
    // Only the three conditional kinds send this cap, in seconds: the default 4 hours become
    // 14,400. The other kinds have their own end or none.
    const double maximum = double(maximumHours) * 3600;
    const std::optional<QString> typedName = name;
    switch (lengthChoice) {
    case KeepAwakeSessionKind::indefinitely:
        controller.startSession(KeepAwakeLength::indefinitely(), std::nullopt, std::nullopt, typedName, false);
        return;
    case KeepAwakeSessionKind::duration:
        if (const auto seconds = durationSeconds())
            controller.startSession(KeepAwakeLength::duration(*seconds), std::nullopt, std::nullopt, typedName, false);
        return;
    case KeepAwakeSessionKind::until:
        controller.startSession(KeepAwakeLength::until(endTime), std::nullopt, std::nullopt, typedName, false);
        return;
    case KeepAwakeSessionKind::application:
        if (selectedApplication)
            controller.startConditionalSession(KeepAwakeCondition::application(*selectedApplication), typedName, maximum);
        return;
    case KeepAwakeSessionKind::file:
        if (selectedFile)
            controller.startConditionalSession(KeepAwakeCondition::file(*selectedFile, inactivity), typedName, maximum);
        return;
    case KeepAwakeSessionKind::process:
        if (selectedProcess)
            controller.startConditionalSession(KeepAwakeCondition::process(*selectedProcess), typedName, maximum);
        return;
    }
}

void KeepAwakeSessionDraft::limitName() {
    // A name of exactly 120 characters is left as it is. Both calls go by graphemes, since cutting
    // by QString's own units could split an emoji or part a letter from its accent.
    if (graphemetext::length(name, nameLimit + 1) > nameLimit)
        name = graphemetext::first(name, nameLimit);
}

} // namespace talvorn
