#pragma once

#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/devices/radial/RadialDecodeError.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QJsonObject>
#include <QLocale>
#include <QJsonValue>
#include <QString>
#include <expected>
#include <variant>

namespace talvorn {

// One step of a radial slice. A step is a value: its case and its payload.
struct RadialAction {
    enum class Kind { openApp, openFile, openURL, keys, typeText, shortcut, shell, appleScript, talvorn, delay };

    // The application's desktop entry (or program) to open.
    struct OpenApp { QString path; friend bool operator==(const OpenApp&, const OpenApp&) = default; };
    struct OpenFile { QString path; friend bool operator==(const OpenFile&, const OpenFile&) = default; };
    struct OpenURL { QString address; friend bool operator==(const OpenURL&, const OpenURL&) = default; };
    struct Keys { KeyboardShortcut shortcut; friend bool operator==(const Keys&, const Keys&) = default; };
    struct TypeText { QString text; friend bool operator==(const TypeText&, const TypeText&) = default; };
    // Kept as stored; no shortcuts application exists here to run it.
    struct Shortcut { QString name; friend bool operator==(const Shortcut&, const Shortcut&) = default; };
    struct Shell { QString commandLine; friend bool operator==(const Shell&, const Shell&) = default; };
    // Kept as stored; nothing here runs AppleScript.
    struct AppleScript { QString source; friend bool operator==(const AppleScript&, const AppleScript&) = default; };
    struct Talvorn { RadialCommand command; friend bool operator==(const Talvorn&, const Talvorn&) = default; };
    struct Delay { double seconds = 0; friend bool operator==(const Delay&, const Delay&) = default; };

    // The alternatives follow the order of Kind.
    std::variant<OpenApp, OpenFile, OpenURL, Keys, TypeText, Shortcut, Shell, AppleScript, Talvorn, Delay> value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    // The desktop id an application step's entry names: its path, file name or id alike (the file name
    // without ".desktop"), as installed applications and the application in front are known.
    static QString desktopIdOf(const QString& entry);
    // The case name that keys the step's stored object ("openApp" … "delay").
    static QString kindName(Kind kind);

    // A one-line description for the slice editor ("Open Firefox", "Press Shift+Super+K", "Wait 0.5 s");
    // a pause's seconds are written as `locale` writes numbers.
    QString title(const QLocale& locale = QLocale()) const;
    QString symbol() const;

    // {"<case>": {"<payload key>": payload}}: "path" for openApp and openFile, "name" for shortcut,
    // "_0" for the others.
    QJsonObject toJson() const;
    // Strict: exactly one key naming a case (keys naming none are ignored), and that case's payload key
    // with a value of the right type.
    static std::expected<RadialAction, RadialDecodeError> fromJson(const QJsonValue& json);

    friend bool operator==(const RadialAction&, const RadialAction&) = default;
};

size_t qHash(const RadialAction& action, size_t seed = 0) noexcept;

} // namespace talvorn
