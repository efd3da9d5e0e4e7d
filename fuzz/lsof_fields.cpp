// lsof's field output: any text gives rows of known processes, one per process and port, sorted by
// port and then pid, none of them part of the system.
#include "TALVORN/extras/ports/ListeningPort.h"
#include "fuzz/FuzzCheck.h"

#include <QSet>
#include <cstddef>
#include <cstdint>

using talvorn::ListeningPort;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<ListeningPort> rows = talvorn::parseListeningPorts(QString::fromUtf8(bytes));
    QSet<QString> keys;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ListeningPort& row = rows[i];
        require(row.processID > 0, "a known process", bytes);
        require(!row.isPartOfSystem, "nothing is the system's", bytes);
        const QString key = QStringLiteral("%1:%2").arg(row.processID).arg(row.port);
        require(!keys.contains(key), "one row per process and port", bytes);
        keys.insert(key);
        if (i > 0)
            require(rows[i - 1].port < row.port || (rows[i - 1].port == row.port && rows[i - 1].processID < row.processID),
                    "sorted by port and pid", bytes);
    }
    return 0;
}
