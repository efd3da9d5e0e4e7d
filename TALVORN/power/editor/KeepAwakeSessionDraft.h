#pragma once

#include "TALVORN/power/keepawake/AwakeApplication.h"
#include "TALVORN/power/keepawake/AwakeProcess.h"
#include "TALVORN/power/keepawake/KeepAwakeSessionKind.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

class KeepAwakeController;

// The editor's state of one new keep-awake session; the host owns it, nothing stores it. Every field
// keeps its value when the kind changes; only the chosen kind's fields are read.
struct KeepAwakeSessionDraft {
    static constexpr int nameLimit = 120;
    static constexpr qint64 longestMinutes = 10'080;

    QString name;
    KeepAwakeSessionKind lengthChoice = KeepAwakeSessionKind::duration;
    QString minutesText = QStringLiteral("30");
    QDateTime endTime;
    std::optional<AwakeApplication> selectedApplication;
    std::optional<QUrl> selectedFile;
    std::optional<AwakeProcess> selectedProcess;
    double inactivity = 120;
    int maximumHours = 4;

    // The defaults every host starts from: the end time one hour after `now`.
    static KeepAwakeSessionDraft fresh(const QDateTime& now);

    // The typed minutes as seconds: a whole number from 1 to 10,080 after trimming spaces (not line
    // breaks), with an optional sign; none otherwise.
    std::optional<double> durationSeconds() const;
    QString startTitle(const QLocale& locale = QLocale()) const;
    // None when the draft can start at `now`, else what is missing.
    std::optional<QString> validationMessage(const QDateTime& now) const;
    // Sends the request for the kind; nothing when the kind's value is missing. The outcome shows in
    // the controller's published state.
    void start(KeepAwakeController& controller) const;
    // The minutes as typed, without trimming, when they read as a whole number: what a preset matches.
    std::optional<qint64> typedMinutes() const;
    // Cuts the name to its first 120 characters as the user sees them.
    void limitName();
};

} // namespace talvorn
