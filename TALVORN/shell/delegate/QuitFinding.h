#pragma once

#include <QString>

namespace talvorn {

// Something the quit review tells the user about before the application ends: what was not finished
// safely, with the component's own description where it has one (a cleanup issue names the kept
// output; a restore issue says what was left).
struct QuitFinding {
    // In the order the review asks about them.
    enum class Concern {
        historiesNotSaved,
        taskRecordsNotSaved,
        partialArchiveOutput,
        partialImageOutput,
        partialPDFOutput,
        unfinishedVideoFiles,
        unfinishedScreenshotOutput,
        cameraSnapshotOutput,
        recordingDraft,
        microphoneState,
        profileRestoration,
        profileUnsavedEdits,
        removalResultNotSaved,
        fileRulesUnsavedChanges,
    };

    Concern concern;
    QString detail;

    friend bool operator==(const QuitFinding&, const QuitFinding&) = default;
};

} // namespace talvorn
