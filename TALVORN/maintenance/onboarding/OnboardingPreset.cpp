#include "TALVORN/maintenance/onboarding/OnboardingPreset.h"

#include "TALVORN/vocabulary/ModuleDirectory.h"

#include <array>

namespace talvorn {

namespace {

using M = TalvornModule;

QSet<TalvornModule> essentialModules() {
    return {M::awake,      M::battery, M::clipboard, M::windows,     M::switcher,     M::shelf,
            M::screenshots, M::ocr,    M::snippets,  M::textActions, M::audioDevices, M::favorites};
}

} // namespace

std::span<const OnboardingPreset> allOnboardingPresets() {
    static constexpr std::array presets{OnboardingPreset::essentials, OnboardingPreset::developers,
                                        OnboardingPreset::quiet, OnboardingPreset::everything};
    return presets;
}

QString onboardingPresetTitle(OnboardingPreset preset) {
    switch (preset) {
    case OnboardingPreset::essentials:
        return QStringLiteral("Essentials");
    case OnboardingPreset::developers:
        return QStringLiteral("For developers");
    case OnboardingPreset::quiet:
        return QStringLiteral("Battery & quiet");
    case OnboardingPreset::everything:
        return QStringLiteral("Everything");
    }
    return {};
}

QString onboardingPresetText(OnboardingPreset preset) {
    switch (preset) {
    case OnboardingPreset::essentials:
        return QStringLiteral("Clipboard, windows, Keep Awake, capture and the Shelf.");
    case OnboardingPreset::developers:
        return QStringLiteral(
            "Essentials plus long tasks, AI agents and limits, servers on this computer and system load.");
    case OnboardingPreset::quiet:
        return QStringLiteral("Battery care and Keep Awake, little else running.");
    case OnboardingPreset::everything:
        return QStringLiteral("Every tool on. You can turn any off later.");
    }
    return {};
}

QString onboardingPresetSymbol(OnboardingPreset preset) {
    switch (preset) {
    case OnboardingPreset::essentials:
        return QStringLiteral("star");
    case OnboardingPreset::developers:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case OnboardingPreset::quiet:
        return QStringLiteral("leaf");
    case OnboardingPreset::everything:
        return QStringLiteral("square.grid.3x3.fill");
    }
    return {};
}

QSet<TalvornModule> onboardingPresetModules(OnboardingPreset preset) {
    switch (preset) {
    case OnboardingPreset::essentials:
        return essentialModules();
    case OnboardingPreset::developers: {
        QSet<TalvornModule> modules = essentialModules();
        modules.unite({M::tasks, M::statistics, M::archives, M::images});
        return modules;
    }
    case OnboardingPreset::quiet:
        return {M::awake, M::battery, M::audioDevices};
    case OnboardingPreset::everything: {
        QSet<TalvornModule> modules;
        for (TalvornModule module : allModules()) {
            // Fan control drives hardware: the user turns it on knowingly, on its own page.
            if (module != M::fans)
                modules.insert(module);
        }
        return modules;
    }
    }
    return {};
}

bool onboardingPresetTurnsOnNotch(OnboardingPreset preset) {
    return preset != OnboardingPreset::quiet;
}

QStringList onboardingPresetBackgroundSummary(OnboardingPreset preset) {
    const QSet<TalvornModule> modules = onboardingPresetModules(preset);
    struct Line {
        std::function<bool(const QSet<TalvornModule>&)> holds;
        QString text;
    };
    const std::array<Line, 7> lines{{
        {[](const auto& set) { return set.contains(M::clipboard); },
         QStringLiteral("Clipboard history reads each new copy (not what's already there)")},
        {[](const auto& set) { return set.contains(M::windows) || set.contains(M::switcher); },
         QStringLiteral("Window shortcuts and snapping listen for their keys")},
        {[](const auto& set) { return set.contains(M::screenshots); },
         QStringLiteral("Capture shortcuts listen for their keys")},
        {[](const auto& set) { return set.contains(M::battery); },
         QStringLiteral("Battery level is checked every few minutes")},
        {[](const auto& set) { return set.contains(M::tasks); },
         QStringLiteral("Long tasks and AI agents are watched while they run")},
        {[](const auto& set) { return set.contains(M::statistics); },
         QStringLiteral("CPU, memory and network are sampled while you look, and every 10 s for alerts")},
        {[](const auto& set) { return set.contains(M::audioDevices); },
         QStringLiteral("Sound devices are followed as they connect")},
    }};
    QStringList summary;
    for (const Line& line : lines) {
        if (line.holds(modules))
            summary.append(line.text);
    }
    return summary;
}

QString onboardingPresetSummaryHeading(OnboardingPreset preset) {
    return QStringLiteral("Turned on: %1 tools. In the background:").arg(onboardingPresetModules(preset).size());
}

void chooseOnboardingPreset(OnboardingPreset preset, ModuleDirectory& modules,
                            const std::function<void(bool)>& setNotchEnabled) {
    for (TalvornModule module : allModules()) {
        if (!onboardingPresetModules(preset).contains(module))
            continue;
        const std::optional<ModuleState> state = modules.moduleState(module);
        if (!state || !state->isEnabled)
            modules.setModuleEnabled(module, true);
    }
    if (onboardingPresetTurnsOnNotch(preset) && setNotchEnabled)
        setNotchEnabled(true);
}

} // namespace talvorn
