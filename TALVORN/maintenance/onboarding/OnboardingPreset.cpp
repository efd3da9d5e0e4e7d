/*
 * Turns a preset into a set of modules, switches that set on, and describes the result. The
 * preset's plain list is first narrowed to the modules that work here, and the choice, the
 * background lines and the heading all start from that narrowed set, so they agree on what was
 * offered. The chosen preset is not stored: the summary and heading read the live states from the
 * directory, so they describe a choice only when called after it has been made.
 */
#include "TALVORN/maintenance/onboarding/OnboardingPreset.h"

#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/ModuleState.h"

#include <array>

namespace talvorn {

namespace {

using M = TalvornModule;

// Base of two presets: a module added here joins both essentials and developers. Quiet keeps a
// list of its own.
QSet<TalvornModule> essentialModules() {
    return {M::awake,      M::battery, M::clipboard, M::windows,     M::switcher,     M::shelf,
            M::screenshots, M::ocr,    M::snippets,  M::textActions, M::audioDevices, M::favorites};
}

} // namespace

std::span<const OnboardingPreset> allOnboardingPresets() {
    // Static storage keeps the returned span valid after the call. The list is written by hand, so
    // a new preset appears in it only when added here.
    static constexpr std::array presets{OnboardingPreset::essentials, OnboardingPreset::developers,
                                        OnboardingPreset::quiet, OnboardingPreset::everything};
    return presets;
}

QString onboardingPresetTitle(OnboardingPreset preset) {
    // With no default case, compilers can warn about a preset left out; the return after the
    // switch covers a value outside the enumeration with an empty string.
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
        // The launcher, dictation, the mouse wheel and the radial menu have switches of their own, on
        // the next slide and their pages: the card promises only what choosing it does.
        return QStringLiteral("Every module that works here, but fan control; the launcher, dictation, the mouse "
                              "wheel and the radial menu are switched on the next slide. You can turn any off later.");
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

// What the preset would like, whether or not it can run here. Essentials has 12 modules, and
// developers adds 4 others for 16; everything follows allModules(), so a new module joins it
// without a change here.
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

// Phrased as an exception, so a newly added preset turns the notch on unless it is excluded here.
bool onboardingPresetTurnsOnNotch(OnboardingPreset preset) {
    return preset != OnboardingPreset::quiet;
}

// If 2 of the 12 essentials don't work here, 10 remain. A QSet has no fixed order, so callers that
// need one walk allModules() and test membership.
QSet<TalvornModule> onboardingPresetModules(OnboardingPreset preset, const ModuleDirectory& modules) {
    QSet<TalvornModule> here;
    for (TalvornModule module : onboardingPresetModules(preset)) {
        if (modules.worksHere(module))
            here.insert(module);
    }
    return here;
}

QStringList onboardingPresetBackgroundSummary(OnboardingPreset preset, const ModuleDirectory& modules,
                                              std::span<const OnboardingPresetFeature> features,
                                              const OnboardingPresetFacts& facts) {
    const bool edgeSnapping = facts.edgeSnapping;
    const QSet<TalvornModule> offered = onboardingPresetModules(preset, modules);
    // True for a module that is offered, has a known state and is enabled, and whose own switches
    // are all on. An entry whose feature tests false is ignored, and a module without an entry
    // depends on its enabled state alone. With the clipboard module on but its listed switch off,
    // the clipboard line is dropped.
    const auto running = [&](TalvornModule module) {
        const std::optional<ModuleState> state = modules.moduleState(module);
        if (!offered.contains(module) || !state || !state->isEnabled)
            return false;
        for (const OnboardingPresetFeature& own : features) {
            if (own.module == module && own.feature && !own.feature.isOn())
                return false;
        }
        return true;
    };
    struct Line {
        std::function<bool()> holds;
        QString text;
    };
    // Table order is the order of the summary. The two window lines exclude each other through
    // `edgeSnapping`, so at most 7 of the 8 appear, and windows and switcher together still give
    // one line. The lambdas refer to locals by reference, so they must not outlive this call.
    const std::array<Line, 8> lines{{
        {[&] { return running(M::clipboard); }, QStringLiteral("Clipboard history reads each new copy (not what's already there)")},
        {[&] { return (running(M::windows) || running(M::switcher)) && edgeSnapping; },
         QStringLiteral("Window shortcuts listen for their keys, and windows snap when dragged to an edge")},
        {[&] { return (running(M::windows) || running(M::switcher)) && !edgeSnapping; },
         QStringLiteral("Window shortcuts listen for their keys")},
        {[&] { return running(M::screenshots); }, QStringLiteral("Capture shortcuts listen for their keys")},
        {[&] { return running(M::battery); }, QStringLiteral("Battery level is checked every few minutes")},
        {[&] { return running(M::tasks); }, QStringLiteral("Long tasks and AI agents are watched while they run")},
        {[&] { return running(M::statistics); },
         QStringLiteral("CPU, memory and network are sampled while you look, and every 10 s for alerts")},
        {[&] { return running(M::audioDevices) && facts.soundServer; },
         QStringLiteral("Sound devices are followed as they connect")},
    }};
    QStringList summary;
    for (const Line& line : lines) {
        if (line.holds())
            summary.append(line.text);
    }
    return summary;
}

QString onboardingPresetSummaryHeading(OnboardingPreset preset, const ModuleDirectory& modules, bool background) {
    qsizetype on = 0;
    for (TalvornModule module : onboardingPresetModules(preset, modules)) {
        const std::optional<ModuleState> state = modules.moduleState(module);
        // Adds 1 for an enabled module and 0 for one that is off or has no state. Only the
        // module's state counts here, not the separate switches that the summary also checks.
        on += state && state->isEnabled;
    }
    const QString count = on == 1 ? QStringLiteral("Turned on: 1 tool.") : QStringLiteral("Turned on: %1 tools.").arg(on);
    // The caller decides `background`. When true, the text ends in a colon and expects summary
    // lines to follow it.
    if (!background)
        return count + (on == 1 ? QStringLiteral(" It does not run in the background.")
                                : QStringLiteral(" None of them runs in the background."));
    return count + QStringLiteral(" In the background:");
}

void chooseOnboardingPreset(OnboardingPreset preset, ModuleDirectory& modules,
                            const std::function<void(bool)>& setNotchEnabled,
                            std::span<const OnboardingPresetFeature> features) {
    const QSet<TalvornModule> offered = onboardingPresetModules(preset, modules);
    // Walks allModules() rather than the set, because a set's order could differ from run to run.
    for (TalvornModule module : allModules()) {
        if (!offered.contains(module))
            continue;
        const std::optional<ModuleState> state = modules.moduleState(module);
        // A module without a known state is treated as off. One that is already on is not enabled
        // again.
        if (!state || !state->isEnabled)
            modules.setModuleEnabled(module, true);
        // Runs also for a module that was on before, since its own switch may still be off. The
        // module comes first, then the switch inside it.
        for (const OnboardingPresetFeature& own : features) {
            if (own.module == module && own.feature && !own.feature.isOn())
                own.feature.set(true);
        }
    }
    // Comes after all modules, and is called even if the notch is already on; an empty function
    // skips it.
    if (onboardingPresetTurnsOnNotch(preset) && setNotchEnabled)
        setNotchEnabled(true);
}

} // namespace talvorn
