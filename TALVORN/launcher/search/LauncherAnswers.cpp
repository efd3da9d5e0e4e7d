#include "TALVORN/launcher/search/LauncherAnswers.h"

#include "TALVORN/launcher/search/LauncherCalculator.h"
#include "TALVORN/launcher/search/LauncherQuicklinks.h"

namespace talvorn {

namespace {

QList<LauncherResult> quicklinkAnswer(const LauncherAnswerContext& context) {
    if (auto row = quicklinkRow(context.trimmed, context.preferences.quicklinks))
        return {std::move(*row)};
    return {};
}

QList<LauncherResult> calculatorRow(const LauncherAnswerContext& context) {
    if (!context.preferences.calculator)
        return {};
    const auto answer = calculatorAnswer(context.trimmed);
    if (!answer)
        return {};
    LauncherResult row;
    row.id = QStringLiteral("calc");
    row.title = answer->first;
    row.subtitle = answer->second;
    row.section = LauncherSection::calculator;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("equal.circle.fill")};
    row.actions = {LauncherAction{LauncherAction::Copy{answer->first}}};
    row.kind = QStringLiteral("Calculator");
    return {std::move(row)};
}

constexpr LauncherAnswerProvider providers[] = {
    {"quicklink", &quicklinkAnswer},
    {"calculator", &calculatorRow},
};

} // namespace

std::span<const LauncherAnswerProvider> launcherAnswerProviders() {
    return providers;
}

QList<LauncherResult> launcherInstantAnswers(const LauncherAnswerContext& context) {
    QList<LauncherResult> rows;
    for (const LauncherAnswerProvider& provider : providers)
        rows.append(provider.answer(context));
    return rows;
}

} // namespace talvorn
