#include "TALVORN/capture/page/CaptureSharing.h"

#include "TALVORN/kit/DesktopEntryCommand.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/RegularFileReader.h"
#include "platform/apps/DesktopEntry.h"
#include "platform/processes/ProcessLauncher.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// Desktop entries are small; anything far larger is not one.
constexpr qint64 maximumEntrySize = 1 << 20;

QString messagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

CaptureSharing::CaptureSharing(platform::ProcessLauncher& launcher, DefaultApplicationLookup lookup)
    : m_launcher(launcher)
    , m_lookup(std::move(lookup)) {}

QList<CaptureSharing::Target> CaptureSharing::targetsFor(const QString& file) const {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    QStringList types{type.name()};
    types += type.allAncestors();
    const QString locale = messagesLocale();
    QList<Target> targets;
    for (const QString& entry : m_lookup.entriesFor(types)) {
        const auto contents = RegularFileReader::read(entry, maximumEntrySize);
        if (!contents)
            continue;
        const auto parsed = platform::DesktopEntry::parse(QFileInfo(entry).completeBaseName(), *contents, locale);
        if (!parsed || !parsed->isApplication || parsed->hidden || parsed->displayName().isEmpty())
            continue;
        targets.append({parsed->displayName(), entry});
    }
    return targets;
}

void CaptureSharing::fillMenu(QMenu* menu, const QString& file, std::function<void(const QString&)> failed) const {
    menu->clear();
    menu->addAction(QStringLiteral("Looking for applications…"))->setEnabled(false);
    QPointer<QMenu> held(menu);
    std::shared_ptr<const CaptureSharing> self = shared_from_this();
    thenQueued(QtConcurrent::run([self, file] { return self->targetsFor(file); }),
        QCoreApplication::instance(), [held, self, file, failed](const QList<Target>& targets) {
            if (!held)
                return;
            held->clear();
            if (targets.isEmpty())
                held->addAction(QStringLiteral("No application opens this file"))->setEnabled(false);
            for (const Target& target : targets)
                QObject::connect(held->addAction(target.name), &QAction::triggered, held, [self, target, file, failed] {
                    self->open(target, file, [failed](std::optional<QString> failure) {
                        if (failure && failed)
                            failed(*failure);
                    });
                });
        });
}

void CaptureSharing::open(const Target& target, const QString& file, std::function<void(std::optional<QString>)> done) const {
    std::shared_ptr<const CaptureSharing> self = shared_from_this();
    const QString entry = target.entry;
    thenQueued(QtConcurrent::run([entry] { return DesktopEntryCommand::read(entry); }),
        QCoreApplication::instance(),
              [self, file, done](const std::expected<DesktopEntryCommand, LocalOpenError>& command) {
                  std::optional<QString> failure;
                  if (!command) {
                      failure = command.error().message;
                  } else if (!QFileInfo(file).isFile()) {
                      failure = QStringLiteral("That capture is no longer in its folder.");
                  } else {
                      // The file goes as one argument of its own after the entry's own arguments.
                      const auto started = self->m_launcher.spawnDetached(command->program, command->arguments + QStringList{file});
                      if (!started)
                          failure = started.error().message;
                  }
                  if (done)
                      done(failure);
              });
}

} // namespace talvorn
