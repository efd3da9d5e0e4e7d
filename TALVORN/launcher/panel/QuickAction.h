#pragma once

#include "TALVORN/vocabulary/MediaCommands.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// One action of the command palette: a plain value that knows its title, symbol, section and search
// words. Which actions are offered, whether they can run and what running does belong to the palette's
// source, not here. Two actions are equal when they are the same kind with equal payloads.
struct QuickAction {
    // In declaration order; tools whose actions are not offered yet add their kinds here.
    enum class Kind {
        overview,
        navigate,
        page,
        arrange,
        // A saved custom region (`item`): the chosen window moves into it.
        region,
        refreshBattery,
        refreshWindows,
        refreshMetrics,
        refreshDisplays,
        toggleInputMute,
        // Puts the microphone back as it was before a held mute or unmute.
        endMicrophoneHold,
        // One of the media commands (`mediaCommand`) to the player in charge.
        media,
        stopCameraPreview,
        clearSoftwareDimming,
        recognizeImage,
        // Each measures its tool's chosen folder again; offered once the tool has one.
        rescanModelData,
        rescanDuplicates,
        rescanDiskSpace,
        refreshFans,
        // Hands the fans back to the firmware's own control.
        automaticFans,
        // Starts an indefinite keep-awake session.
        startKeepAwake,
        // Ends every keep-awake session; offered while one is pending or active.
        endKeepAwake,
        toggleManualSession,
        awakeRules,
        // Pauses the automatic rules, or resumes them when `rulesPaused`; offered while a rule exists.
        pauseAwakeRules,
        sleepDiagnostics,
        // A saved text (`item`): brought up on the Text page.
        snippet,
        // A favourite folder (`item`): opened in the file manager.
        folder,
        settings,
        shortcutSettings,
        // Opens the Configuration window: settings exported, imported and kept as recovery copies.
        configuration,
        // The Profiles page, which no module hosts.
        profiles,
        // Opens the first-run tour; it neither reads nor changes how far the tour got.
        welcome,
        // A Shelf collection (`itemID`, named `itemName`): shown on the Shelf page.
        shelfCollection,
        // A link or file of the Shelf (`itemID` in `collectionID`, titled `itemName`): opened.
        openShelfItem,
        // A text of the Shelf (as for `openShelfItem`): copied.
        copyShelfText,
        // An installed application (`itemName`, found again by `appPath`): opened as its entry says.
        openApp,
        // Reads the installed applications again.
        refreshApps,
    };

    Kind kind = Kind::overview;
    // For `navigate`.
    std::optional<TalvornModule> module;
    // For `page`.
    std::optional<TalvornDestination> destination;
    // For `arrange`.
    std::optional<WindowArrangement> arrangement;
    // For `region`, `snippet` and `folder`: the stored item's id and its name when the list was built.
    std::optional<QUuid> itemID;
    QString itemName;
    // For `pauseAwakeRules`: whether the rules were paused when the list was built.
    bool rulesPaused = false;
    // For `media`.
    std::optional<MediaCommand> mediaCommand;
    // For `openShelfItem` and `copyShelfText`: the item's collection and its name.
    std::optional<QUuid> collectionID = std::nullopt;
    QString collectionName = {};
    // For `openApp`: the application's identity (its entry's path) when the list was built.
    QString appPath = {};

    static QuickAction of(Kind kind) {
        QuickAction action;
        action.kind = kind;
        return action;
    }
    static QuickAction navigateTo(TalvornModule module) {
        QuickAction action = of(Kind::navigate);
        action.module = module;
        return action;
    }
    static QuickAction pageOf(TalvornDestination destination) {
        QuickAction action = of(Kind::page);
        action.destination = destination;
        return action;
    }
    static QuickAction arranging(WindowArrangement arrangement) {
        QuickAction action = of(Kind::arrange);
        action.arrangement = arrangement;
        return action;
    }
    static QuickAction item(Kind kind, const QUuid& id, const QString& name) {
        QuickAction action = of(kind);
        action.itemID = id;
        action.itemName = name;
        return action;
    }
    static QuickAction snippetOf(const QUuid& id, const QString& title) { return item(Kind::snippet, id, title); }
    static QuickAction folderOf(const QUuid& id, const QString& name) { return item(Kind::folder, id, name); }
    static QuickAction regionOf(const QUuid& id, const QString& name) { return item(Kind::region, id, name); }
    static QuickAction pausingRules(bool paused) {
        QuickAction action = of(Kind::pauseAwakeRules);
        action.rulesPaused = paused;
        return action;
    }
    static QuickAction mediaOf(MediaCommand command) {
        QuickAction action = of(Kind::media);
        action.mediaCommand = command;
        return action;
    }
    static QuickAction shelfCollectionOf(const QUuid& id, const QString& name) {
        return item(Kind::shelfCollection, id, name);
    }
    // `copyShelfText` for a text, else `openShelfItem`.
    static QuickAction shelfItemOf(const QUuid& collection, const QString& collectionName, const QUuid& itemID,
                                   const QString& title, bool isText) {
        QuickAction action = item(isText ? Kind::copyShelfText : Kind::openShelfItem, itemID, title);
        action.collectionID = collection;
        action.collectionName = collectionName;
        return action;
    }

    static QuickAction appOf(const QString& path, const QString& name) {
        QuickAction action = of(Kind::openApp);
        action.appPath = path;
        action.itemName = name;
        return action;
    }

    QString title() const;
    QString symbol() const;
    QString section() const;
    QString keywords() const;
    // Every word of `query` (split at white space) is found in the title, section, module title and
    // keywords, ignoring case and accents; a query without words matches.
    bool matches(const QString& query) const;

    // "Page › Short" for a module whose page hosts several, else the page's title.
    static QString moduleTitle(TalvornModule module);
    // `text` without case and accents, for containment tests.
    static QString folded(const QString& text);

    bool operator==(const QuickAction&) const = default;
};

} // namespace talvorn
