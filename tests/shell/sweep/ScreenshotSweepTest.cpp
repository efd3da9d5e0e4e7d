// Every page the sidebar reaches, every sheet its section menu opens, every window, dialog and menu its
// buttons open (and those a sheet's buttons open in turn), the sidebar's row menu, the main window's menus,
// the About, Acknowledgements and Settings windows tab by tab, the tray's status menu, the quick-controls
// panel with each tile's detail, the arrangement hint panel and the capture bar and card: shot in light
// and dark and at scale 2 into build/shots/sweep/, and checked for what a new user would notice: a
// symbol drawn as the plain ring, a label or button narrower than its own text, a text too faint to
// read against the pixels behind it or cut at its top or bottom, a window larger than the screen.

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/capture/coordinator/CaptureBarView.h"
#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/shell/delegate/StatusItemController.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/TalvornSidebar.h"
#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/shell/panel/PanelFaceStage.h"
#include "TALVORN/shell/settings/SettingsView.h"
#include "TALVORN/windows/hints/ArrangeHintView.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/appearance/Appearance.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeAppearance.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePower.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemActions.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/shell/sweep/TextLegibility.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QMenuBar>
#include <QSet>
#include <QStackedLayout>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <algorithm>
#include <array>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace talvorn {
namespace {

constexpr const char* runVariable = "TALVORN_SWEEP_RUN";

struct SweepRun {
    const char* name;
    bool dark;
    const char* scale;
    // The desktop's text size, as the application font's points; 0 leaves Qt's own.
    int textPoints = 0;
};
// The larger text is a desktop's large-text setting: half as large again as the standard 10 pt.
constexpr SweepRun runs[] = {{"light", false, "1"},
                             {"dark", true, "1"},
                             {"light-scale2", false, "2"},
                             {"light-text1.5", false, "1", 15}};
constexpr const char* textPointsVariable = "TALVORN_SWEEP_TEXT_POINTS";
// Each run is swept in this many children side by side, each taking every other page and half of what
// follows the pages: one child for a whole run took longer than its bound on a busy machine.
constexpr int sweepParts = 2;
constexpr const char* partVariable = "TALVORN_SWEEP_PART";

// A screen the size of a common laptop's, so "larger than the screen" means what it does on one.
QString screenConfiguration() {
    const QString path = testing::temporaryFolder() + QStringLiteral("/screen.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"sweep","x":0,"y":0,"width":1920,"height":1080,)"
                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    return path;
}

QString slug(const QString& text) {
    QString result;
    for (const QChar c : text.toLower())
        result += c.isLetterOrNumber() ? c : QLatin1Char('-');
    return result;
}

// How long a settle waits for the shown windows to hold still.
constexpr int settleDeadlineMs = 2000;

// What the sweep found, one line each, and where the shots go.
class Sweep {
public:
    explicit Sweep(QString run)
        : m_run(std::move(run)) {}

    void settle() {
        // A few turns of the loop: layouts, deferred deletes and zero-time timers.
        (void)testing::waitUntil([] { return false; }, 30);
        // Then the layouts a wrap's new height asks for, pass after pass, however long a loaded machine
        // took over the turns above: a text measured halfway through is given the height of a narrower wrap.
        for (int pass = 0; pass < 20; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // Then until nothing moves any more: a section unrolling, or a page replacing a part as its
        // readings arrive and wrapping the new part's texts anew.
        QList<QRect> before = placement();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < settleDeadlineMs) {
            (void)testing::waitUntil([] { return false; }, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QList<QRect> now = placement();
            if (now == before)
                return;
            before = std::move(now);
        }
        std::cout << "still moving after " << settleDeadlineMs << " ms" << std::endl;
    }

    // Where every shown widget stands, window by window.
    static QList<QRect> placement() {
        QList<QRect> frames;
        for (QWidget* window : shownWindows()) {
            frames.append(window->geometry());
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (widget->isVisible())
                    frames.append(QRect(widget->mapTo(window, QPoint()), widget->size()));
            }
        }
        return frames;
    }

    void shoot(QWidget& window, const QString& name) {
        const char* configured = std::getenv("TALVORN_SHOTS_DIR");
        const QString shots = configured && *configured
                                  ? QString::fromLocal8Bit(configured)
                                  : QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
        QDir().mkpath(shots + QStringLiteral("/sweep/") + m_run);
        testing::writeShot(window, QStringLiteral("sweep/%1/%2").arg(m_run, slug(name)));
        check(window, name);
        checkTexts(window, name);
        m_faults.append(testing::TextLegibility::contrastFaults(window, window.grab().toImage(), name));
        m_faults.append(testing::TextLegibility::clippingFaults(window, name));
    }

    // A control narrower than it asks to be cuts its text: a layout squeezed it below its minimum.
    void check(QWidget& window, const QString& where) {
        const QRect screen = window.screen()->availableGeometry();
        if (window.isWindow() && (window.frameGeometry().width() > screen.width() ||
                                  window.frameGeometry().height() > screen.height()))
            m_faults.append(QStringLiteral("%1: the window is %2 × %3 on a %4 × %5 screen")
                                .arg(where)
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height()));
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&window) || button->text().isEmpty() || button->width() <= 0)
                continue;
            if (button->width() + 1 < button->minimumSizeHint().width())
                m_faults.append(QStringLiteral("%1: the button “%2” is %3 wide for %4 of text")
                                    .arg(where, button->text())
                                    .arg(button->width())
                                    .arg(button->minimumSizeHint().width()));
        }
        checkOverlaps(window, where);
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&window) || label->wordWrap() || label->text().isEmpty() ||
                label->text().contains(QLatin1Char('<')) || label->width() <= 0)
                continue;
            if (label->width() + 1 < label->minimumSizeHint().width())
                m_faults.append(QStringLiteral("%1: the label “%2” is %3 wide for %4 of text")
                                    .arg(where, label->text())
                                    .arg(label->width())
                                    .arg(label->minimumSizeHint().width()));
        }
    }

    // A layout's items side by side never share a pixel: where they do, the layout was given less than
    // its minimum (a page's column takes the window's width, whatever its rows ask for) and draws one
    // over the other. Anywhere on a page, not only in the part the shot shows.
    void checkOverlaps(QWidget& window, const QString& where) {
        for (QLayout* layout : window.findChildren<QLayout*>()) {
            // A stack shows one item at a time over the others by design.
            if (qobject_cast<QStackedLayout*>(layout) || !layout->parentWidget() ||
                !layout->parentWidget()->isVisibleTo(&window))
                continue;
            struct Placed {
                QString name;
                QRect frame;
            };
            QList<Placed> placed;
            for (int index = 0; index < layout->count(); ++index) {
                QLayoutItem* item = layout->itemAt(index);
                if (QWidget* widget = item->widget()) {
                    if (widget->isVisibleTo(&window) && !widget->isWindow() && !widget->geometry().isEmpty())
                        placed.append({describe(*widget), widget->geometry()});
                } else if (item->layout() && !item->isEmpty() && !item->geometry().isEmpty()) {
                    placed.append({QStringLiteral("the group of %1").arg(describe(*item->layout())), item->geometry()});
                }
            }
            for (qsizetype a = 0; a < placed.size(); ++a) {
                for (qsizetype b = a + 1; b < placed.size(); ++b) {
                    const QRect shared = placed[a].frame & placed[b].frame;
                    // A pixel of rounding is no overlap.
                    if (shared.width() > 1 && shared.height() > 1)
                        m_faults.append(QStringLiteral("%1: %2 is drawn over %3 (%4 × %5 shared)")
                                            .arg(where, placed[b].name, placed[a].name)
                                            .arg(shared.width())
                                            .arg(shared.height()));
                }
            }
        }
    }

    static QString describe(const QWidget& widget) {
        for (const QString& name : {widget.accessibleName(), widget.objectName()}) {
            if (!name.isEmpty())
                return QStringLiteral("“%1”").arg(name);
        }
        if (const auto* text = qobject_cast<const KitText*>(&widget))
            return QStringLiteral("“%1”").arg(text->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && !nameOf(*button).isEmpty())
            return QStringLiteral("“%1”").arg(nameOf(*button));
        // Named by the first text inside it, as a user would point at it.
        if (const auto* text = widget.findChild<KitText*>(); text && !text->text().isEmpty())
            return QStringLiteral("a %1 holding “%2”").arg(QString::fromLatin1(widget.metaObject()->className()), text->text());
        return QStringLiteral("a %1").arg(QString::fromLatin1(widget.metaObject()->className()));
    }

    static QString describe(const QLayout& layout) {
        for (int index = 0; index < layout.count(); ++index) {
            if (const QWidget* widget = layout.itemAt(index)->widget())
                return describe(*widget);
            if (const QLayout* inner = layout.itemAt(index)->layout())
                return describe(*inner);
        }
        return QStringLiteral("an empty layout");
    }

    // The kit's own texts cut a line they have no room for with "…": a title or name cut so is a label
    // wider than its control too.
    void checkTexts(QWidget& window, const QString& where) {
        for (KitText* text : window.findChildren<KitText*>()) {
            if (!text->isVisibleTo(&window) || text->width() <= 0 || !text->isTruncated())
                continue;
            m_faults.append(QStringLiteral("%1: the text “%2” is cut to “%3”")
                                .arg(where, text->text(), text->visibleLines().join(QLatin1Char(' '))));
        }
        // A text that shrinks before it is cut is cut all the same once its smallest size does not fit.
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            auto* text = dynamic_cast<FittingText*>(widget);
            if (!text || !text->isVisibleTo(&window) || text->width() <= 0 || !text->isTruncated())
                continue;
            m_faults.append(QStringLiteral("%1: the text “%2” is cut to “%3”")
                                .arg(where, text->text(), text->visibleLines().join(QLatin1Char(' '))));
        }
    }

    // A menu as it pops up, and each of its submenus beside it.
    void shootMenu(QMenu& menu, const QPoint& at, const QString& where, int depth = 0) {
        menu.popup(at);
        settle();
        shoot(menu, where);
        if (depth == 0) {
            for (QAction* action : menu.actions()) {
                if (!action->menu() || !action->isVisible())
                    continue;
                const QRect row = menu.actionGeometry(action);
                shootMenu(*action->menu(), menu.mapToGlobal(row.topRight()),
                          where + QStringLiteral(" ") + action->text(), depth + 1);
            }
        }
        menu.hide();
    }

    void shootMenus(QWidget& root, const QString& where) {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            QMenu* menu = menuOf(*button);
            if (!menu || !button->isVisibleTo(&root))
                continue;
            shootMenu(*menu, button->mapToGlobal(QPoint(0, button->height())),
                      where + QStringLiteral(" menu ") + nameOf(*button));
        }
    }

    static QMenu* menuOf(QAbstractButton& button) {
        if (auto* push = qobject_cast<QPushButton*>(&button))
            return push->menu();
        if (auto* tool = qobject_cast<QToolButton*>(&button))
            return tool->menu();
        return nullptr;
    }

    static QString nameOf(const QAbstractButton& button) {
        for (const QString& name : {button.text(), button.accessibleName(), button.toolTip()}) {
            QString plain = name;
            plain.remove(QLatin1Char('&'));
            if (!plain.trimmed().isEmpty())
                return plain.trimmed();
        }
        return {};
    }

    // The buttons a user would press to see what they open. Left out: toggles and switches (they set a
    // value), buttons with a menu (shot as menus), the header actions of a sheet and a dialog's buttons
    // (they commit or leave it), and actions that delete, quit or hand over to another program.
    struct Press {
        QString name;
        std::function<void()> run;
    };

    static QList<Press> openers(QWidget& root) {
        static const QStringList leaves = {
            QStringLiteral("quit"),     QStringLiteral("delete"),    QStringLiteral("remove"),
            QStringLiteral("clear"),    QStringLiteral("erase"),     QStringLiteral("reset"),
            QStringLiteral("forget"),   QStringLiteral("restart"),   QStringLiteral("log out"),
            QStringLiteral("shut down"), QStringLiteral("turn off"), QStringLiteral("uninstall"),
            QStringLiteral("empty"),    QStringLiteral("move to trash"), QStringLiteral("cancel"),
            QStringLiteral("done"),     QStringLiteral("close"),     QStringLiteral("save"),
            QStringLiteral("apply"),    QStringLiteral("back"),      QStringLiteral("stop"),
            QStringLiteral("relaunch"), QStringLiteral("settings"),  QStringLiteral("revert"),
        };
        const auto leaving = [](const QString& name) {
            return std::ranges::any_of(leaves, [lower = name.toLower()](const QString& word) { return lower.contains(word); });
        };
        QList<Press> found;
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&root) || !button->isEnabled() || button->isCheckable())
                continue;
            if (isClosingAction(*button) || leaving(nameOf(*button)))
                continue;
            // A menu item that ends in "…" opens a window of its own ("Profiles & Details…").
            if (QMenu* menu = menuOf(*button)) {
                for (QAction* action : menu->actions()) {
                    const QString text = QString(action->text()).remove(QLatin1Char('&'));
                    if (action->menu() || !action->isEnabled() || !text.endsWith(QChar(0x2026)) || leaving(text))
                        continue;
                    found.append({nameOf(*button) + QStringLiteral(" › ") + text,
                                  [menu = QPointer<QMenu>(menu), text] {
                                      for (QAction* item : menu ? menu->actions() : QList<QAction*>()) {
                                          if (QString(item->text()).remove(QLatin1Char('&')) == text)
                                              return item->trigger();
                                      }
                                  }});
                }
                continue;
            }
            found.append({nameOf(*button), [button = QPointer<QAbstractButton>(button)] {
                              if (button)
                                  button->click();
                          }});
        }
        return found;
    }

    // A sheet's header buttons (Cancel, Done and its primary action) and a dialog's button box leave
    // the window they stand in, committing what it holds.
    static bool isClosingAction(const QAbstractButton& button) {
        int steps = 0;
        for (QWidget* up = button.parentWidget(); up && steps < 3; up = up->parentWidget(), ++steps) {
            if (dynamic_cast<V3SheetFrame*>(up) || qobject_cast<QDialogButtonBox*>(up))
                return true;
        }
        return false;
    }

    static QList<QWidget*> shownWindows() {
        QList<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowType() != Qt::ToolTip)
                shown.append(widget);
        }
        return shown;
    }

    static QList<V3SheetFrame*> shownFrames() {
        QList<V3SheetFrame*> frames;
        for (QWidget* window : shownWindows()) {
            // The frame has no meta-object of its own, so findChildren<V3SheetFrame*> would take every widget.
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                auto* frame = dynamic_cast<V3SheetFrame*>(widget);
                if (frame && frame->isVisible())
                    frames.append(frame);
            }
        }
        return frames;
    }

    static void dismiss(QWidget& window) {
        // A page's sheet ignores reject() and leaves on close, as from the window manager.
        if (auto* dialog = qobject_cast<QDialog*>(&window))
            dialog->reject();
        if (window.isVisible())
            window.close();
    }

    // Presses every opener of `root` in turn (fetched afresh after each press, since a press may rebuild
    // the page) and shoots every window, dialog or menu the press opens, with the same checks. A window
    // opened so is swept the same way once more, for sheets opened from a sheet. Stock file choosers are
    // Qt's own and are only closed.
    void pressOpeners(const std::function<QWidget*()>& root, const QString& where, int depth = 0) {
        QSet<QString> pressed;
        for (int index = 0; index < 200; ++index) {
            QWidget* current = root();
            if (!current)
                return;
            const QList<Press> presses = openers(*current);
            if (index >= presses.size())
                return;
            const Press& press = presses[index];
            const QString name = press.name;
            // Rows repeat their buttons ("Edit…" on every rule): one press shows what all of them open.
            if (name.isEmpty() || pressed.contains(name))
                continue;
            pressed.insert(name);
            const QString here = where + QStringLiteral(" › ") + name;
            // Printed before the press, so a press that never returns names itself in the run's output.
            std::cout << "press " << here.toStdString() << std::endl;
            const QList<QWidget*> before = shownWindows();
            const QList<V3SheetFrame*> framesBefore = shownFrames();
            QStringList headings;
            for (V3SheetFrame* frame : framesBefore)
                headings.append(frame->headingText());
            // A dialog or menu run with exec() opens inside the press, or inside the turn of the loop
            // after it for a press that defers its work: it is shot and closed from its own loop, known
            // by the loop it runs on top of the press's or the settling's.
            QSet<QWidget*> caught;
            const int baseLoops = QThread::currentThread()->loopLevel();
            int ownLoops = 0;
            QTimer catcher;
            catcher.setInterval(20);
            QObject::connect(&catcher, &QTimer::timeout, [&] {
                if (QThread::currentThread()->loopLevel() <= baseLoops + ownLoops)
                    return;
                QPointer<QWidget> opened = QApplication::activePopupWidget();
                if (!opened)
                    opened = QApplication::activeModalWidget();
                if (!opened || before.contains(opened) || caught.contains(opened))
                    return;
                caught.insert(opened);
                catcher.stop();
                settle();
                if (!opened)
                    return catcher.start();
                if (!qobject_cast<QFileDialog*>(opened.data())) {
                    ++m_opened;
                    shoot(*opened, here);
                }
                dismiss(*opened);
                catcher.start();
            });
            catcher.start();
            press.run();
            ownLoops = 1;
            settle();
            catcher.stop();
            // A sheet that shows another in its own window ("New Rule…" in the rules) changes its frame.
            for (V3SheetFrame* frame : shownFrames()) {
                // The same sheet built again (a chart's range chosen) is not a new one.
                if (framesBefore.contains(frame) || !before.contains(frame->window()) ||
                    headings.contains(frame->headingText()))
                    continue;
                headings.append(frame->headingText());
                ++m_opened;
                shoot(*frame->window(), here);
                shootMenus(*frame->window(), here);
            }
            for (QWidget* window : shownWindows()) {
                if (before.contains(window) || caught.contains(window))
                    continue;
                QPointer<QWidget> opened = window;
                if (!qobject_cast<QFileDialog*>(window)) {
                    ++m_opened;
                    shoot(*window, here);
                    shootMenus(*window, here);
                    if (depth == 0 && qobject_cast<QMenu*>(window) == nullptr)
                        pressOpeners([opened]() -> QWidget* { return opened && opened->isVisible() ? opened.data() : nullptr; },
                                     here, depth + 1);
                }
                if (opened && opened->isVisible())
                    dismiss(*opened);
                settle();
            }
        }
    }

    int opened() const { return m_opened; }

    const QStringList& faults() const { return m_faults; }

private:
    QString m_run;
    QStringList m_faults;
    int m_opened = 0;
};

// What the sweep finds today in views outside the kit and the shell, named by the run and a part of the
// fault's line (its start, or for a text every place shows, the text), with the view to mend.
struct KnownFault {
    const char* run;
    const char* fault;
    const char* owner;
    // False for a fault that shows in some sweeps and not others (a text caught mid-fade): it is not
    // required to show, only allowed to.
    bool showsEveryTime = true;
};
// Under the desktop's larger text (1.5 times the standard size) every page, sheet and window grows with
// the text: none is known to hold its words in a box of its design size.
constexpr std::array<KnownFault, 0> knownFaults{};

// Takes every URL QDesktopServices is asked to open, so a press that shows a folder or a web page
// opens nothing on the machine running the tests.
class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    UrlCatcher() {
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "take");
    }
    ~UrlCatcher() override {
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public slots:
    void take(const QUrl&) {}
};

} // namespace

TEST(ScreenshotSweepTest, EveryPageSheetAndMenuInLightDarkAndAtScaleTwo) {
    if (qEnvironmentVariableIsSet(runVariable))
        GTEST_SKIP() << "this is one run of the sweep";
    const QString configuration = screenConfiguration();
    QElapsedTimer timer;
    timer.start();
    // The runs share nothing but the shots folder, each writing its own part: side by side they take
    // the time of the slowest.
    struct Child {
        const SweepRun* run;
        int part;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Child> children;
    for (const SweepRun& run : runs) {
        for (int part = 0; part < sweepParts; ++part) {
            auto& child = *children.emplace_back(Child{&run, part, std::make_unique<QProcess>()}).process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                               QStringLiteral("offscreen:configfile=") + configuration);
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(run.scale));
            environment.insert(QString::fromLatin1(runVariable), QString::fromLatin1(run.name));
            environment.insert(QString::fromLatin1(partVariable), QString::number(part));
            environment.insert(QString::fromLatin1(textPointsVariable), QString::number(run.textPoints));
            environment.insert(QStringLiteral("TALVORN_SWEEP_DARK"),
                               run.dark ? QStringLiteral("1") : QStringLiteral("0"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=ScreenshotSweepRun.*")});
        }
    }
    // The known faults each run's parts showed between them.
    QHash<QString, QStringList> knownShown;
    for (const Child& each : children) {
        QProcess& child = *each.process;
        const std::string name = std::string(each.run->name) + " part " + std::to_string(each.part + 1);
        ASSERT_TRUE(child.waitForFinished(240'000)) << name << " did not finish";
        const QString output = QString::fromLocal8Bit(child.readAll());
        // The run's report without its list of presses, but for the last: the one a hang stopped at.
        QStringList report;
        QString lastPress;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("press ")))
                lastPress = line;
            else
                report.append(line);
            if (line.startsWith(QLatin1String("swept ")) || line.startsWith(QLatin1String("known fault")))
                std::cout << name << ": " << line.toStdString() << "\n";
            if (line.startsWith(QLatin1String("known fault")))
                knownShown[QString::fromLatin1(each.run->name)].append(line);
        }
        report.append(QStringLiteral("last ") + lastPress);
        EXPECT_TRUE(child.exitCode() == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
            << name << ":\n" << report.join(QLatin1Char('\n')).toStdString();
    }
    // A listed fault that no longer shows must leave the list, so the list cannot hide a new one.
    for (const KnownFault& entry : knownFaults) {
        if (!entry.showsEveryTime)
            continue;
        for (const QString& run : QString::fromLatin1(entry.run).split(QLatin1Char(','))) {
            const QStringList& shown = knownShown.value(run);
            EXPECT_TRUE(std::ranges::any_of(
                shown, [&](const QString& line) { return line.contains(QString::fromUtf8(entry.fault)); }))
                << "mended in " << run.toStdString() << ", so take it off the known faults: " << entry.fault;
        }
    }
    std::cout << "the sweep took " << timer.elapsed() << " ms\n";
}

TEST(ScreenshotSweepRun, OneAppearanceAndScale) {
    if (!qEnvironmentVariableIsSet(runVariable))
        GTEST_SKIP() << "runs in a child process of ScreenshotSweepTest, with its own scale";
    QElapsedTimer timer;
    timer.start();
    Sweep sweep(qEnvironmentVariable(runVariable));
    const int part = qEnvironmentVariableIntValue(partVariable);
    ASSERT_TRUE(part >= 0 && part < sweepParts) << partVariable << " names no part of the sweep";
    // The look the program starts with: stock buttons, sliders and scroll bars in the kit's style, and the
    // focus ring. Without it the shots show Qt's own style, which no user sees.
    if (!dynamic_cast<KitStyle*>(QApplication::style()))
        KitStyle::apply(*qApp);
    // The desktop's text size, set before any window is made, as the desktop's font reaches a program
    // at its start.
    if (const int points = qEnvironmentVariableIntValue(textPointsVariable); points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    // Qt's own file chooser, which the sweep can close from inside its loop, not a desktop portal's.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Presses may ask to show a folder or a web page; the sweep keeps them from reaching the desktop.
    UrlCatcher urls;
    // The power tools on fakes too, so their pages and sheets show what they hold.
    testing::SceneTestModel app{std::nullopt, {}, [](platform::Platform& platform) {
                                    platform::Power power = platform::fakePower();
                                    platform.power = std::make_unique<platform::Power>(std::move(power));
                                    // And the session's actions, without which the panel offers no Quick Toggles.
                                    platform.systemActions = std::make_unique<platform::FakeSystemActions>();
                                }};
    app.model->setModuleEnabled(TalvornModule::awake, true);
    app.model->setModuleEnabled(TalvornModule::battery, true);
    // The Windows page shows its arrangement cards with their key caps only while the module is on.
    app.model->setModuleEnabled(TalvornModule::windows, true);
    // Quick Toggles too, which the standard panel leaves out: its titles are the narrowest on the board.
    // Home follows the panel until it has tiles of its own, so the Tray page's preview shows them as well.
    const QList<ControlTile> panelTiles = defaultPanelTiles() + QList<ControlTile>{ControlTile::quickToggles};
    ASSERT_TRUE(app.model->interfaceSettings().setPanelTiles(panelTiles));
    platform::AppearanceState state;
    if (qEnvironmentVariable("TALVORN_SWEEP_DARK") == QLatin1String("1"))
        state.colorScheme = platform::ColorScheme::dark;
    platform::FakeAppearance appearance(state);
    // The main window as the application opens it, sized for the screen, every window following the
    // run's appearance as they follow the desktop's.
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge, &appearance);
    bridge.showMainWindow();
    ASSERT_EQ(scenes.mainWindows().size(), 1);
    QPointer<QMainWindow> window = scenes.mainWindows()[0];
    auto* view = qobject_cast<MainWindowView*>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    sweep.settle();

    int pages = 0;
    int sheets = 0;
    int index = 0;
    for (const DestinationPageRow& row : destinationPageRows()) {
        if (index++ % sweepParts != part)
            continue;
        const QString title = destinationTitle(row.destination);
        view->router().showDestination(row.destination);
        sweep.settle();
        ++pages;
        sweep.shoot(*window, title);
        sweep.shootMenus(*window, title);
        if (const QPointer<QMenu> menu = view->sidebar()->contextMenu(row.destination)) {
            sweep.shootMenu(*menu, view->sidebar()->mapToGlobal(QPoint(40, 80)), title + QStringLiteral(" sidebar menu"));
            delete menu.data();
        }
        // The page the view shows now; the one before may still wait for its deferred delete.
        const auto pageNow = [&]() -> QWidget* {
            if (!window)
                return nullptr;
            if (view->router().destination() != row.destination) {
                view->router().showDestination(row.destination);
                sweep.settle();
            }
            return view->destinationPage();
        };
        QWidget* shown = pageNow();
        QPointer<V3Page> page = shown ? shown->findChild<V3Page*>() : nullptr;
        if (page && page->isVisibleTo(window)) {
            for (const V3SectionItem& item : QList<V3SectionItem>(page->sections())) {
                if (item.isInline)
                    continue;
                page->choose(item);
                sweep.settle();
                if (!page)
                    break;
                V3SheetFrame* frame = page->sheetFrame();
                EXPECT_NE(frame, nullptr)
                    << title.toStdString() << ": “" << item.title.toStdString() << "” opened no sheet";
                if (!frame)
                    continue;
                ++sheets;
                const QString where = title + QStringLiteral(" sheet ") + item.title;
                QPointer<QWidget> sheet = frame->window();
                sweep.shoot(*sheet, where);
                sweep.shootMenus(*sheet, where);
                sweep.pressOpeners([sheet]() -> QWidget* { return sheet && sheet->isVisible() ? sheet.data() : nullptr; },
                                   where, 1);
                if (page)
                    page->setSheet(std::nullopt);
                sweep.settle();
            }
        }
        // Then what the page's own buttons open: the sheets, dialogs and menus a press brings up.
        sweep.pressOpeners(pageNow, title);
        ASSERT_TRUE(window) << title.toStdString() << ": a press closed the main window";
    }
    EXPECT_GE(pages, 5) << "the page table holds every built page";

    // The application's menus, as the main window opens them.
    int menus = 0;
    int details = 0;
    if (part == 0) {
        QMenuBar& bar = *window->menuBar();
        for (QAction* action : bar.actions()) {
            if (!action->menu() || !action->isVisible())
                continue;
            ++menus;
            sweep.shootMenu(*action->menu(), bar.mapToGlobal(bar.actionGeometry(action).bottomLeft()),
                            QStringLiteral("window menu ") + action->text());
        }
        EXPECT_GE(menus, 4) << "File, View, Go, Actions and Help";

        // The single windows the menus open, the settings window tab by tab.
        for (const char* identifier : {"about", "acknowledgements", "settings"}) {
            scenes.openWindow(QString::fromLatin1(identifier));
            sweep.settle();
            QPointer<QWidget> single = scenes.singleWindow(QString::fromLatin1(identifier));
            ASSERT_NE(single, nullptr) << identifier;
            sweep.shoot(*single, QString::fromLatin1(identifier));
            if (auto* settings = single->findChild<SettingsView*>()) {
                for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
                    settings->tabs()->setCurrentIndex(tab);
                    sweep.settle();
                    const QString where = QStringLiteral("settings ") + settings->tabs()->tabText(tab);
                    sweep.shoot(*single, where);
                    sweep.shootMenus(*single, where);
                    sweep.pressOpeners(
                        [single, settings, tab]() -> QWidget* {
                            if (!single)
                                return nullptr;
                            settings->tabs()->setCurrentIndex(tab);
                            return settings->tabs()->currentWidget();
                        },
                        where);
                }
            }
            if (single)
                single->close();
            sweep.settle();
        }
    } else {

        // The tray's status menu and quick-controls panel, each tile's detail in turn. The Tray page's
        // presses have added and moved the panel's tiles by now.
        ASSERT_TRUE(app.model->interfaceSettings().setPanelTiles(panelTiles));
        StatusItemController tray(*app.model, bridge, nullptr, &appearance);
        tray.rebuildMenu(tray.menu());
        sweep.shootMenu(tray.menu(), QPoint(1700, 24), QStringLiteral("status menu"));
        const auto panelBoard = [&tray, &sweep]() -> MenuBarPanelView* {
            if (!tray.panel()) {
                tray.openPanel(QRect(1700, 0, 24, 24));
                sweep.settle();
            }
            return tray.panel() ? qobject_cast<MenuBarPanelView*>(tray.panel()->content()) : nullptr;
        };
        ASSERT_NE(panelBoard(), nullptr);
        sweep.shoot(*tray.panel(), QStringLiteral("panel"));
        for (const ControlTile tile : allControlTiles()) {
            MenuBarPanelView* board = panelBoard();
            ASSERT_NE(board, nullptr);
            board->openTile(tile);
            board->stage()->transition().setCurrentTime(board->stage()->transition().duration());
            (void)testing::waitUntil([] { return false; }, 80);
            // The panel closes itself when it loses the keyboard; a detail that takes it is opened anew.
            if (!tray.panel() && (board = panelBoard())) {
                board->openTile(tile);
                board->stage()->transition().setCurrentTime(board->stage()->transition().duration());
                (void)testing::waitUntil([] { return false; }, 80);
            }
            EXPECT_NE(tray.panel(), nullptr)
                << controlTileTitle(tile).toStdString() << ": the panel closed on its own";
            if (!tray.panel())
                continue;
            ++details;
            sweep.shoot(*tray.panel(), QStringLiteral("panel ") + controlTileTitle(tile));
            sweep.shootMenus(*tray.panel(), QStringLiteral("panel ") + controlTileTitle(tile));
            board->closeTile();
            board->stage()->transition().setCurrentTime(board->stage()->transition().duration());
        }
        tray.closePanel();

        // The hint panel with the default window shortcuts, the capture bar in each mode and the card
        // after a capture.
        QHash<WindowArrangement, KeyboardShortcut> shortcuts;
        for (auto it = defaultWindowShortcuts().begin(); it != defaultWindowShortcuts().end(); ++it)
            shortcuts.insert(it.key(), it.value());
        // Built as the service builds it, for the work area it shows in; it keeps its own dark look, as on
        // the desktop.
        ArrangeHintView hints(
            ArrangeHintService::makeEntries(shortcuts),
            ArrangeHintService::areaUnder(QCursor::pos(), {window->screen()->availableGeometry()}).width());
        hints.show();
        sweep.settle();
        sweep.shoot(hints, QStringLiteral("arrange hints"));
        hints.close();
        for (const CaptureMode mode : CaptureCoordinator::offeredModes()) {
            if (!app.model->capture())
                break;
            CaptureBarView capture(*app.model->capture(), mode);
            KitEnvironment::setAppearance(&capture, state);
            capture.show();
            sweep.settle();
            sweep.shoot(capture, QStringLiteral("capture bar ") + rawValue(mode));
            sweep.shootMenus(capture, QStringLiteral("capture bar ") + rawValue(mode));
        }
        const QString picture = testing::temporaryFolder() + QStringLiteral("/Screenshot.png");
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(QColor(70, 120, 200));
        ASSERT_TRUE(image.save(picture));
        CaptureCardView card(
            CaptureItem{picture, CaptureItem::Kind::image, QDateTime::currentDateTime(), 4096, {}},
            {[](std::function<void(std::expected<void, QString>)> done) { done({}); }, [] {},
             [] {
             }});
        KitEnvironment::setAppearance(&card, state);
        card.show();
        sweep.settle();
        sweep.shoot(card, QStringLiteral("capture card"));
    }

    std::cout << "swept " << pages << " pages, " << sheets << " section sheets, " << sweep.opened()
              << " windows and menus opened by buttons, " << menus << " window menus, " << details
              << " panel details in " << timer.elapsed() << " ms\n";
    // Faults the sweep found that belong to the tools' own views, each listed until its view is mended;
    // whether a listed one still shows is judged over both parts, by the parent.
    QStringList unknown;
    const QString run = qEnvironmentVariable(runVariable);
    for (const QString& fault : sweep.faults()) {
        const auto known = std::ranges::find_if(knownFaults, [&](const KnownFault& entry) {
            return QString::fromLatin1(entry.run).split(QLatin1Char(',')).contains(run) &&
                   fault.contains(QString::fromUtf8(entry.fault));
        });
        if (known == std::end(knownFaults)) {
            unknown.append(fault);
            continue;
        }
        std::cout << "known fault: " << fault.toStdString() << " (" << known->owner << ")\n";
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(KitSymbols::unmappedRequests().isEmpty())
        << "drawn as the plain ring: "
        << KitSymbols::unmappedRequests().join(QStringLiteral(", ")).toStdString();
}

} // namespace talvorn

#include "ScreenshotSweepTest.moc"
