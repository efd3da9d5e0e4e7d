#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace talvorn {

// A snapshot of what the tools are doing now, read from their controllers. A field whose module is off
// keeps its empty value whatever the controller holds; a tool that is not part of this build leaves
// its fields empty.
struct TalvornEffectInputs {
    struct PastePosition {
        int item = 0;
        int total = 0;
        friend bool operator==(const PastePosition&, const PastePosition&) = default;
    };

    int awakeSessions = 0;
    bool awakeKeepsDisplayOn = false;
    std::optional<QString> profileName;
    int dimmedDisplays = 0;
    bool previewingDimming = false;
    std::optional<QString> mutedMicrophone;
    bool cameraPreview = false;
    bool recordingScreen = false;
    bool finishingRecording = false;
    std::optional<PastePosition> pasteSequence;
    bool clipboardHistory = false;
    // Whether quitting clears the history (only favorites are saved), said beside the history's effect.
    bool clipboardHistoryClearedAtQuit = false;
    bool awakeRules = false;
    std::optional<QString> fileRuleName;
    bool batteryHistory = false;
    bool statisticsHistory = false;
    bool sleepEvents = false;
    bool followsAgents = false;
    int runningTasks = 0;
    // What ended without the user (a kill, a crash, a failed step) and waits for them: the names of the
    // unfinished outputs the start-up sweep moved to the Trash, how far a batch rename stopped part-way
    // got ("2 of 3 files renamed, 1 not renamed"), and the rule of a File Rules result and the application of a removal that still have
    // files to check.
    QStringList movedUnfinishedOutputs;
    std::optional<QString> interruptedRename;
    std::optional<QString> fileRuleToReview;
    std::optional<QString> removalToReview;

    friend bool operator==(const TalvornEffectInputs&, const TalvornEffectInputs&) = default;
};

// One thing TALVORN changes or watches right now.
struct TalvornEffect {
    // `notice`: nothing runs, but something left from before waits for the user.
    enum class Kind { changing, watching, notice };
    // A place that is not a module's page ("talvorn-profiles", "sleep-diagnostics").
    struct Window {
        QString name;
        friend bool operator==(const Window&, const Window&) = default;
    };
    using Destination = std::variant<TalvornModule, Window>;

    QString id;
    Kind kind = Kind::changing;
    QString title;
    QString detail;
    QString symbol;
    Destination destination;
    QString actionTitle;

    friend bool operator==(const TalvornEffect&, const TalvornEffect&) = default;

    // The effects of `inputs`, everything TALVORN changes first, then what it watches, then the notices;
    // at most one per kind of effect. Pure.
    static QList<TalvornEffect> effects(const TalvornEffectInputs& inputs);
};

} // namespace talvorn
