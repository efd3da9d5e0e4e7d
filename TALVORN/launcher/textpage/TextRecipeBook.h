#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>

namespace talvorn {

// One recipe of the text-recipe catalogue as the text page shows it.
struct TextRecipeEntry {
    QString id;
    QString title;
    QString symbol;
    // The group's raw value ("casing", "clean" …).
    QString group;
    QStringList keywords;
};

// One group of the catalogue, in the catalogue's group order.
struct TextRecipeGroupEntry {
    QString id;
    QString title;
};

// What the text page and its workspace use of the text actions' recipe catalogue. The text actions own
// the catalogue and its limits; the shell hands their functions in here, so the page runs a recipe only
// through `checkInput` and never holds a second copy of the rules. A book with no recipes (a build
// without the catalogue) shows empty recipe grids and nothing else breaks. Main thread.
struct TextRecipeBook {
    // Every recipe, in catalogue order.
    QList<TextRecipeEntry> recipes;
    // The groups the page offers as filters and menus, in order, without the suggested group.
    QList<TextRecipeGroupEntry> groups;
    // The recipe ids pinned by default, in order.
    QStringList standardSet;
    // Runs the recipe `id` on `input` within the text actions' input and output limits; the error is
    // the message the user reads.
    std::function<std::expected<QString, QString>(const QString& id, const QString& input)> checkInput;
    // Clears the clipboard and writes `text` as its one plain-text string; the error is the message.
    std::function<std::expected<void, QString>(const QString& text)> writeClipboard;
    // The ids of the recipes that fit `text`, in the order of detection; an id may name no recipe.
    std::function<QStringList(const QString& text)> detectedTransforms;
    // Whether the recipe `id` fits the search `query`.
    std::function<bool(const QString& id, const QString& query)> matches;

    // The first recipe whose id is exactly `id`, or null.
    const TextRecipeEntry* find(const QString& id) const;
    // The group's title, or the raw value when the book does not know the group.
    QString groupTitle(const QString& group) const;
};

} // namespace talvorn
