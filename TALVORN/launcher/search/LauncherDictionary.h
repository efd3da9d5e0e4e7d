#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace talvorn {

// Word definitions from a dictionary server on this computer (the DICT protocol, as dictd speaks
// it). Without a server that answers, there are no definitions.
class LauncherDictionary final {
public:
    static constexpr int standardPort = 2628;
    static constexpr qsizetype longestDefinition = 160;

    explicit LauncherDictionary(QString host = QStringLiteral("localhost"), quint16 port = standardPort,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

    // Whether a typed text is worth asking about: 3 to 40 characters, letters, "-" and spaces only.
    static bool isLookupWord(const QString& word);

    // The beginning of the word's first definition on one line (at most 160 characters), or nothing:
    // no such word, no server, or no answer in time. Blocks: call it off the main thread.
    std::optional<QString> definition(const QString& word) const;

private:
    QString m_host;
    quint16 m_port;
    std::chrono::milliseconds m_timeout;
};

} // namespace talvorn
