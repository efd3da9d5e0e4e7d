/*
 * Gives each step of the tour its fixed title and its pair of accent colours. Neither switch has a
 * default case, so a compiler can warn when a new step is left without an entry.
 */
#include "TALVORN/maintenance/onboarding/OnboardingStep.h"

namespace talvorn {

QString onboardingStepTitle(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome:
        return QStringLiteral("Welcome");
    case OnboardingStep::preset:
        return QStringLiteral("Start with a set");
    case OnboardingStep::essentials:
        return QStringLiteral("Three to try");
    case OnboardingStep::more:
        return QStringLiteral("More");
    case OnboardingStep::done:
        return QStringLiteral("Done");
    }
    return {};
}

QList<QColor> onboardingStepColors(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome:
        return {QColor(123, 97, 255), QColor(226, 70, 143)};
    case OnboardingStep::preset:
        return {QColor(61, 139, 255), QColor(18, 181, 165)};
    case OnboardingStep::essentials:
        return {QColor(18, 181, 165), QColor(11, 92, 122)};
    case OnboardingStep::more:
        return {QColor(47, 167, 255), QColor(18, 181, 165)};
    case OnboardingStep::done:
        return {QColor(52, 198, 107), QColor(18, 165, 160)};
    }
    // Reached only with a value outside the enum. OnboardingView reads the list with value(),
    // which turns a missing entry into an invalid colour instead of reading past the end.
    return {};
}

} // namespace talvorn
