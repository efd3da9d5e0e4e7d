#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/windows/core/WindowArrangement.h"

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
        refreshBattery,
        refreshWindows,
        refreshDisplays,
        stopCameraPreview,
        clearSoftwareDimming,
        recognizeImage,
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
        // A Shelf collection (`itemID`, named `itemName`): shown on the Shelf page.
        shelfCollection,
        // A link or file of the Shelf (`itemID` in `collectionID`, titled `itemName`): opened.
        openShelfItem,
        // A text of the Shelf (as for `openShelfItem`): copied.
        copyShelfText,
    };

    Kind kind = Kind::overview;
    // For `navigate`.
    std::optional<TalvornModule> module;
    // For `page`.
    std::optional<TalvornDestination> destination;
    // For `arrange`.
    std::optional<WindowArrangement> arrangement;
    // For `snippet` and `folder`: the stored item's id and its name when the list was built.
    std::optional<QUuid> itemID;
    QString itemName;
    // For `pauseAwakeRules`: whether the rules were paused when the list was built.
    bool rulesPaused = false;
    // For `openShelfItem` and `copyShelfText`: the item's collection and its name.
    std::optional<QUuid> collectionID = std::nullopt;
    QString collectionName = {};

    static QuickAction of(Kind kind) { return {kind, {}, {}, {}, {}, {}}; }
    static QuickAction navigateTo(TalvornModule module) { return {Kind::navigate, module, {}, {}, {}, {}}; }
    static QuickAction pageOf(TalvornDestination destination) { return {Kind::page, {}, destination, {}, {}, {}}; }
    static QuickAction arranging(WindowArrangement arrangement) {
        return {Kind::arrange, {}, {}, arrangement, {}, {}};
    }
    static QuickAction snippetOf(const QUuid& id, const QString& title) {
        return {Kind::snippet, {}, {}, {}, id, title};
    }
    static QuickAction folderOf(const QUuid& id, const QString& name) { return {Kind::folder, {}, {}, {}, id, name}; }
    static QuickAction pausingRules(bool paused) { return {Kind::pauseAwakeRules, {}, {}, {}, {}, {}, paused}; }
    static QuickAction shelfCollectionOf(const QUuid& id, const QString& name) {
        return {Kind::shelfCollection, {}, {}, {}, id, name};
    }
    // `copyShelfText` for a text, else `openShelfItem`.
    static QuickAction shelfItemOf(const QUuid& collection, const QString& collectionName, const QUuid& item,
                                   const QString& title, bool isText) {
        return {isText ? Kind::copyShelfText : Kind::openShelfItem, {}, {}, {}, item, title, false, collection,
                collectionName};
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
