#pragma once

#include "TALVORN/apps/uninstaller/UninstallCategory.h"
#include "TALVORN/apps/uninstaller/UninstallTree.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// One location related to the application, as one scan found it.
struct UninstallCandidate {
    QUuid id;
    // The absolute path of the location.
    QString url;
    UninstallCategory category = UninstallCategory::application;
    QString evidence;
    bool uncertain = false;
    std::optional<UninstallTree> tree;
    std::optional<QString> issue;
    // The checked folder the location hangs from, and its path below that folder: every later look
    // at the location starts from the folder and never leaves it. Empty for places outside the home
    // folder, which are shown only.
    QString root;
    QByteArray relative;

    friend bool operator==(const UninstallCandidate&, const UninstallCandidate&) = default;

    bool isSelectable() const { return tree && !issue && uninstallCategoryMayBeSelected(category); }
};

} // namespace talvorn
