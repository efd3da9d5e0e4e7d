#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvel {

// The root setup tool the application runs through pkexec to install, repair or remove the helper.
// Fixed verbs only, no shell:
//   quorvel-setup install <helper>   copy <helper> to /usr/libexec/talvorn/Quorvel, write the units,
//                                    daemon-reload, enable --now
//   quorvel-setup repair <helper>    remove, then install
//   quorvel-setup remove             disable --now, remove the units and the helper, daemon-reload
// The helper is copied to a new root-owned file (exclusive temporary name, flushed, renamed into place),
// so a running helper sees a new inode and restarts itself into the new program. The source must be a
// regular file (a symbolic link is refused) of at most 64 MiB. `--prefix <dir>` roots every path,
// systemctl included, in <dir> so tests run the tool unprivileged; it is refused under pkexec.
class SetupTool final {
public:
    // The exit statuses the application tells apart.
    enum class Status { done = 0, usage = 2, sourceRefused = 3, copyFailed = 4, serviceFailed = 5 };

    static constexpr qint64 largestHelper = 64 * 1024 * 1024;

    // `underPkexec`: the tool was started by pkexec (PKEXEC_UID is set).
    static Status run(const QStringList& arguments, bool underPkexec);

private:
    explicit SetupTool(QString prefix);

    Status install(const QString& source);
    Status remove();
    bool systemctl(const QStringList& arguments) const;
    // Creates `folder` and its parents (mode 0755) and opens it without following a symbolic link.
    int openFolder(const QString& folder) const;
    // Writes `bytes` as `name` in `folder` by way of an exclusive temporary file, flushed and renamed.
    bool replaceFile(const QString& folder, const QString& name, const QByteArray& bytes, unsigned mode) const;
    QString path(const QString& absolute) const { return m_prefix + absolute; }

    QString m_prefix;
};

} // namespace quorvel
