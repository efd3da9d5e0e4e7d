#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// Why a Rectangle export or a choice of its shortcuts is refused; `kind` is none for a failure passed
// on from the JSON reader, the file system or the settings' own checks, which bring their own text.
struct RectangleMigrationError {
    enum class Kind { invalid, tooLarge, notRegular, selection, conflicts };

    std::optional<Kind> kind;
    QString message;

    static RectangleMigrationError of(Kind kind);
    static RectangleMigrationError passedOn(const QString& message) { return {std::nullopt, message}; }
};

// Rectangle's JSON export as read for its window shortcuts: its version and one row per action, in
// ascending code-point order of the action names. Nothing else of the export is read.
struct RectangleMigration {
    static inline const QString bundleIdentifier = QStringLiteral("com.knollsoft.Rectangle");
    static constexpr qsizetype byteLimit = 1'048'576;
    static constexpr qsizetype mostActions = 256;

    struct Row {
        QString id;
        std::optional<WindowArrangement> action;
        std::optional<KeyboardShortcut> shortcut;
        std::optional<QString> issue;

        bool isSupported() const { return action && shortcut && !issue; }
        friend bool operator==(const Row&, const Row&) = default;
    };

    QString version;
    QList<Row> rows;

    // Rectangle's action names and the arrangements they stand for: 83 names for 78 arrangements.
    static const QHash<QString, WindowArrangement>& actionTable();

    // The file the user chose: a regular file (no link, device or pipe, which is never waited on) of
    // at most `byteLimit` bytes, read once.
    static std::expected<RectangleMigration, RectangleMigrationError> load(const QString& path);
    // `fileName` names the file in the message for one that is not JSON; none for bytes of no file.
    static std::expected<RectangleMigration, RectangleMigrationError> parse(const QByteArray& bytes,
                                                                            const QString& fileName = {});
    // The row of one action; a problem with its shortcut is the row's issue, never the file's.
    static Row makeRow(const QString& name, const QJsonObject& shortcuts);

    friend bool operator==(const RectangleMigration&, const RectangleMigration&) = default;
};

// A Rectangle export against this computer's window settings as they were when it was opened: the
// shortcuts in force and the saved regions' combinations, so a choice of rows can be checked for
// conflicts and turned into the window-shortcut change alone.
struct RectangleMigrationPlan {
    RectangleMigration document;
    // The stored values of "talvorn.windowBehavior" and "talvorn.windowShortcuts" at opening.
    ConfigurationMutation::List baseline;
    QMap<WindowArrangement, KeyboardShortcut> current;
    QList<ShortcutAssignment> regions;

    static std::expected<RectangleMigrationPlan, RectangleMigrationError>
    build(RectangleMigration document, ConfigurationMutation::List baseline);
    // Row id to "Conflicts with …" for every selected row that shares its combination or arrangement
    // with another selected row, a shortcut in force that is not replaced, a region or another owner.
    QMap<QString, QString> conflicts(const QSet<QString>& selected,
                                     const QList<ShortcutAssignment>& peers) const;
    // The baseline with the window shortcuts replaced for the selected rows; the window behaviour
    // stays byte for byte as it was.
    std::expected<ConfigurationMutation::List, RectangleMigrationError>
    mutations(const QSet<QString>& selected, const QList<ShortcutAssignment>& peers) const;

private:
    QList<RectangleMigration::Row> selectedRows(const QSet<QString>& selected) const;
};

} // namespace talvorn
