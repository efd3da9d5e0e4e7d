#pragma once

#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// The model's copy of the window switcher's two keys. The switcher registers them itself, through its
// own input service; the copy lets the registration pass find where they collide with other owners'
// keys, Shift variant included, since the switcher steps backward with Shift.
class SwitcherShortcutOwner final : public ShortcutOwner {
public:
    static inline const QString primaryKey = QStringLiteral("primary");
    static inline const QString currentAppKey = QStringLiteral("currentApp");

    // `isIncluded` answers whether the switcher's keys may be live (its module on and permitted);
    // `publishConflicts` receives, after every pass, which of the two keys collide.
    SwitcherShortcutOwner(std::function<bool()> isIncluded,
                          std::function<void(const QSet<QString>& conflictingKeys)> publishConflicts);

    const QMap<QString, KeyboardShortcut>& shortcuts() const { return m_shortcuts; }
    // An unset shortcut leaves its key out. Answers whether the copy changed.
    bool setShortcuts(const std::optional<KeyboardShortcut>& primary,
                      const std::optional<KeyboardShortcut>& currentApp);

    QString identifierPrefix() const override { return QStringLiteral("switcher"); }
    bool isIncluded() const override;
    QList<ShortcutClaim> claims() const override;
    void applyContext(const ShortcutOwnerContext& context) override;
    QList<ShortcutAssignment> titledShortcuts() const override;

private:
    std::function<bool()> m_isIncluded;
    std::function<void(const QSet<QString>&)> m_publishConflicts;
    QMap<QString, KeyboardShortcut> m_shortcuts;
};

} // namespace talvorn
