/*
 * A repeating timer looks for the active application-modal window and measures how long the same
 * one has stood. check() keeps that between ticks in m_watched and m_since, and past the limit it
 * closes the window and reports it. beginTest() notes the windows already open, which check() then
 * leaves alone.
 */
#include "tests/support/ModalWatchdog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace talvorn::testing {

ModalWatchdog::ModalWatchdog(std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent)
    , m_limit(limit) {
    // The limit is tested only on a tick: with the defaults, a dialog is closed on the first tick
    // at least 6000 ms after the tick that first saw it.
    m_timer.setInterval(checkInterval);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatchdog::check);
    m_timer.start();
}

void ModalWatchdog::beginTest() {
    m_earlier.clear();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowModality() == Qt::ApplicationModal)
            m_earlier.append(window);
    m_watched = nullptr;
}

void ModalWatchdog::setReporter(std::function<void(const QString&)> reporter) {
    m_reporter = std::move(reporter);
}

QWidget* ModalWatchdog::blockingWindow() {
    // exec() makes a dialog application-modal unless its code chose otherwise; a window-modal sheet
    // or a popup menu shown by the view under test waits for nobody and may stay open.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowModality() == Qt::ApplicationModal ? modal : nullptr;
}

QString ModalWatchdog::describe(const QWidget& window) {
    QString sentence = QString::fromLatin1(window.metaObject()->className());
    if (!window.windowTitle().isEmpty())
        sentence += QStringLiteral(" “%1”").arg(window.windowTitle());
    if (!window.objectName().isEmpty())
        sentence += QStringLiteral(" (object name “%1”)").arg(window.objectName());
    if (const auto* box = qobject_cast<const QMessageBox*>(&window); box && !box->text().isEmpty())
        sentence += QStringLiteral(" saying “%1”").arg(box->text());
    return sentence;
}

void ModalWatchdog::check() {
    QWidget* window = blockingWindow();
    if (!window || m_earlier.contains(window)) {
        m_watched = nullptr;
        return;
    }
    // Another window starts the clock afresh. m_watched turns null when its window is deleted, so
    // a new window at the same address isn't taken for the old one.
    if (window != m_watched) {
        m_watched = window;
        m_since.start();
        return;
    }
    if (m_since.elapsed() < m_limit.count())
        return;
    // Worded before the closing, which may delete the window.
    const QString sentence = QStringLiteral("%1 stood %2 ms in a modal wait with nobody answering it; the watchdog closed it.")
                                 .arg(describe(*window))
                                 .arg(m_since.elapsed());
    // Should the window survive the closing, the next tick gives it a whole new limit.
    m_watched = nullptr;
    // Closed first: a reporter that throws (a fatal failure) must not leave the wait running.
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    window->close();
    if (m_reporter)
        m_reporter(sentence);
    else
        ADD_FAILURE() << sentence.toStdString();
}

} // namespace talvorn::testing
