#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace talvorn::platform {

// One element of another program's window as the accessibility interface describes it. Each
// attribute that cannot be read, or holds a value of another type, is absent.
struct AccessibleElement {
    // How the tree finds the element again to act on it.
    quint64 handle = 0;
    QString role;
    QString subrole;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> value;
    std::optional<QString> identifier;
    std::optional<bool> enabled;
    // The names of its custom actions; absent when they cannot be read.
    std::optional<QStringList> actionNames;
    // A failed read gives none.
    std::vector<AccessibleElement> children;
};

// The element trees of other programs' windows, read and acted on through the accessibility
// interface. Blocking: called off the main thread, one call at a time.
class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;

    virtual bool isTrusted() const = 0;
    // The running processes of the program with this identity, in the order the desktop lists them.
    virtual QList<qint64> instances(const QString& program) const = 0;
    // The process's windows, each read within a short messaging timeout, so a program that does not
    // answer gives none instead of blocking.
    virtual std::vector<AccessibleElement> windows(qint64 pid) const = 0;
    // Performs the named action on the element; whether the interface reported success.
    virtual bool perform(qint64 pid, quint64 element, const QString& action) = 0;
};

// A desktop whose other programs cannot be read: this answers no program, so no call is ever found
// and nothing is pressed.
class AccessibilityTreeUnsupported final : public AccessibilityTree {
public:
    bool isTrusted() const override { return false; }
    QList<qint64> instances(const QString&) const override { return {}; }
    std::vector<AccessibleElement> windows(qint64) const override { return {}; }
    bool perform(qint64, quint64, const QString&) override { return false; }
};

} // namespace talvorn::platform
