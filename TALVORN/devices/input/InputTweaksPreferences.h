#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace talvorn {

// What a click on the front application's dock icon does.
enum class DockClickAction { off, hide, minimize };

// The input tweaks' settings, as stored under "talvorn.input.v1".
struct InputTweaksPreferences {
    static inline const QString defaultsKey = QStringLiteral("talvorn.input.v1");

    bool quitGuard = false;
    bool closeGuard = false;
    // Desktop ids of applications in which neither guard acts.
    QSet<QString> guardExceptions;
    bool finderKeys = false;
    bool sideButtons = false;
    bool hyperKey = false;
    bool linearMouse = false;
    bool middleClick = false;
    bool dockPreviews = false;
    DockClickAction dockClick = DockClickAction::off;
    QSet<QString> quitOnClose;

    // All eleven keys in a fixed order; the sets as arrays.
    QByteArray toJson() const;
    // Every key on its own: a missing or mistyped value keeps its default. Absent only for data that
    // is no JSON object at all.
    static std::optional<InputTweaksPreferences> fromJson(const QByteArray& data);

    friend bool operator==(const InputTweaksPreferences&, const InputTweaksPreferences&) = default;
};

} // namespace talvorn
