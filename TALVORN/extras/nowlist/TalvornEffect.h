#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QList>
#include <QString>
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
    bool awakeRules = false;
    std::optional<QString> fileRuleName;
    bool batteryHistory = false;
    bool statisticsHistory = false;
    bool sleepEvents = false;
    bool followsAgents = false;
    int runningTasks = 0;

    friend bool operator==(const TalvornEffectInputs&, const TalvornEffectInputs&) = default;
};

// One thing TALVORN changes or watches right now.
struct TalvornEffect {
    enum class Kind { changing, watching };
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

    // The effects of `inputs`, everything TALVORN changes first, then what it watches; at most one per
    // kind of effect. Pure.
    static QList<TalvornEffect> effects(const TalvornEffectInputs& inputs);
};

} // namespace talvorn
