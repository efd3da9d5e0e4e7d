#include "TALVORN/clipboard/snippets/SnippetExpansionPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

QString snippetExpansionTriggerName(SnippetExpansionTrigger trigger) {
    return trigger == SnippetExpansionTrigger::immediately ? QStringLiteral("immediately") : QStringLiteral("afterSpace");
}

std::optional<SnippetExpansionTrigger> snippetExpansionTriggerFromName(const QString& name) {
    if (name == QStringLiteral("immediately"))
        return SnippetExpansionTrigger::immediately;
    if (name == QStringLiteral("afterSpace"))
        return SnippetExpansionTrigger::afterSpace;
    return std::nullopt;
}

QByteArray SnippetExpansionPreferences::toJson() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("enabled"), enabled},
                                     {QStringLiteral("trigger"), snippetExpansionTriggerName(trigger)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<SnippetExpansionPreferences> SnippetExpansionPreferences::fromJson(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    const QJsonValue trigger = object.value(QStringLiteral("trigger"));
    if (!enabled.isBool() || !trigger.isString())
        return std::nullopt;
    const auto parsed = snippetExpansionTriggerFromName(trigger.toString());
    if (!parsed)
        return std::nullopt;
    return SnippetExpansionPreferences{enabled.toBool(), *parsed};
}

} // namespace talvorn
