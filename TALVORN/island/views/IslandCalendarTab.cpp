/*
 * Shows events and reminders as a column of rows, or a card asking for access. Data arrives as one
 * State value: follow listens to the calendar, stateOf gathers what it holds, setState compares
 * and rebuild makes the rows anew. Clicks go the other way, through the functions in m_actions.
 * The captions depend on m_now, which is set when the page is shown, so time passing alone changes
 * nothing on screen. Rows are replaced rather than updated, so no pointer to one should be kept
 * across a change.
 */
#include "TALVORN/island/views/IslandCalendarTab.h"

#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandEmptyCard.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QLocale>
#include <QTimeZone>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

constexpr int rowHeight = 42;
QColor systemBlue() { return QColor(0x0A, 0x84, 0xFF); }
QColor systemOrange() { return QColor(0xFF, 0x9F, 0x0A); }

// An event's or reminder's row: a leading mark, the title over its caption, and what follows.
class IslandCalendarRow final : public QWidget {
public:
    // Title and caption are painted, not child widgets, so the layout holds just the leading mark,
    // the stretch and the trailing button. Call setBar or addLeading first and finish last:
    // paintEvent finds the text's place from that order.
    IslandCalendarRow(QString title, QString caption, QColor captionColor, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_title(std::move(title))
        , m_caption(std::move(caption))
        , m_captionColor(std::move(captionColor)) {
        setFixedHeight(rowHeight);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(10, 5, 10, 5);
        m_layout->setSpacing(10);
    }
    // The colour bar of an event (a capsule 4 by 26).
    void setBar(const QColor& color) {
        m_bar = color;
        m_layout->addSpacing(4);
    }
    void addLeading(QWidget* widget) { m_layout->addWidget(widget); }
    void finish(QWidget* trailing) {
        m_layout->addStretch(1);
        if (trailing)
            m_layout->addWidget(trailing);
    }
    const QString& caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIslandCard(painter, rect(), 0.06, 11);
        double left = 10;
        if (m_bar) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*m_bar);
            painter.drawRoundedRect(QRectF(left, height() / 2.0 - 13, 4, 26), 2, 2);
            // The bar's 4 and the layout's spacing of 10, which puts the text at 24.
            left += 14;
        } else if (m_layout->count() > 0 && m_layout->itemAt(0)->widget()) {
            // QRect::right is the last pixel inside, so 11 makes a gap of 10: a button 22 wide at
            // 10 ends at 31 and the text begins at 42.
            left = m_layout->itemAt(0)->widget()->geometry().right() + 11;
        }
        double right = width() - 10;
        // From the end backwards, the first widget that starts right of the text's left edge is
        // the trailing one; the leading button starts before that edge and is passed over. Without
        // a trailing widget the text runs to the margin of 10.
        for (int index = m_layout->count() - 1; index >= 0; --index) {
            if (QWidget* widget = m_layout->itemAt(index)->widget(); widget && widget->geometry().left() > left) {
                right = widget->geometry().left() - 8;
                break;
            }
        }
        const QRectF text(left, 5, std::max(0.0, right - left), height() - 10);
        painter.setFont(islandFont(font(), 12.5, QFont::DemiBold));
        painter.setPen(Qt::white);
        // In a row 42 high the text area runs from 5 to 37. The title takes 17 from the top and
        // the caption starts at 22, where the title's box ends.
        drawIslandText(painter, QRectF(text.left(), text.top(), text.width(), text.height() / 2 + 1), m_title,
                       Qt::AlignLeft);
        painter.setFont(islandFont(font(), 10.5, QFont::Medium));
        painter.setPen(m_captionColor);
        drawIslandText(painter, QRectF(text.left(), text.center().y() + 1, text.width(), text.height() / 2 - 1),
                       m_caption, Qt::AlignLeft);
    }

private:
    QString m_title;
    QString m_caption;
    QColor m_captionColor;
    std::optional<QColor> m_bar;
    QHBoxLayout* m_layout;
};

// The round button before a reminder: a ring in the list's colour that marks it done.
class IslandDoneButton final : public QAbstractButton {
public:
    IslandDoneButton(QColor color, const QString& title, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_color(std::move(color)) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Mark as done"));
        setAccessibleName(QStringLiteral("Mark %1 as done").arg(title));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitSymbols::paint(painter, QRectF(rect()), QStringLiteral("circle"), KitSymbols::sideForFont(15),
                          isDown() ? m_color.lighter(130) : m_color);
    }

private:
    QColor m_color;
};

// The locale's short time, without seconds even where its short form has them (the C locale's has).
QString shortTime(const QDateTime& time, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the seconds out with the separator before them: HH:mm:ss becomes HH:mm. The trim
    // removes a space left at either end.
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    return locale.toString(time.time(), format.trimmed());
}

} // namespace

QString IslandCalendarTab::timeText(const Event& event, const QDateTime& now, const QLocale& locale) {
    bool laterDay = false;
    if (event.start.date() == now.date()) {
        if (event.allDay)
            return QStringLiteral("All day");
    } else {
        // An event that began on an earlier day is not a later one and goes on to Now, or to All
        // day.
        laterDay = event.start > now;
        // Any later date is called tomorrow, so the events handed in must reach no further than
        // the next day.
        if (event.allDay)
            return laterDay ? QStringLiteral("Tomorrow") : QStringLiteral("All day");
    }
    if (event.start <= now)
        return QStringLiteral("Now");
    // Whole minutes, cut off: 59 min 59 s reads "In 59 min", and from 60 on the clock time stands.
    // The count comes before the date, so at 23:50 an event at 00:10 reads "In 20 min", without
    // Tomorrow.
    const qint64 minutes = now.msecsTo(event.start) / 60'000;
    if (minutes > 59) {
        const QString time = shortTime(event.start, locale);
        return laterDay ? QStringLiteral("Tomorrow ") + time : time;
    }
    // Under two minutes reads as 1, so the last seconds do not show 0.
    return QStringLiteral("In %1 min").arg(minutes < 2 ? 1 : minutes);
}

QString IslandCalendarTab::dueText(const Reminder& reminder, const QDateTime& now, const QLocale& locale) {
    if (!reminder.due)
        return QStringLiteral("Today");
    const QDateTime& due = *reminder.due;
    // Measured against today's midnight in now's time zone. Due at 00:00 today is not earlier than
    // that, so a reminder for the day passes on to the next test, which has to precede the
    // comparison with now: otherwise it would turn late right after midnight.
    if (due < QDateTime(now.date(), QTime(0, 0), now.timeZone()))
        return QStringLiteral("Late");
    // A reminder due on a day without a time of its own.
    if (due.time() == QTime(0, 0))
        return QStringLiteral("Today");
    if (due < now)
        return QStringLiteral("Late · ") + shortTime(due, locale);
    return shortTime(due, locale);
}

IslandCalendarTab::State IslandCalendarTab::stateOf(const IslandCalendar& calendar) {
    return {calendar.access(), calendar.reminderAccess(), calendar.events(), calendar.reminders(), calendar.markIssue()};
}

qsizetype IslandCalendarTab::shownEvents(const State& state) {
    // Reminders need room too: of nine events six are shown, or four as soon as there is one
    // reminder.
    const qsizetype limit = state.reminders.isEmpty() ? 6 : 4;
    return std::min(limit, state.events.size());
}

IslandCalendarTab::IslandCalendarTab(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_now(QDateTime::currentDateTime())
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    rebuild();
}

void IslandCalendarTab::setState(const State& state) {
    if (state == m_state)
        return;
    m_state = state;
    rebuild();
}

void IslandCalendarTab::follow(IslandCalendar& calendar) {
    QPointer<IslandCalendar> feed(&calendar);
    // Fills just the actions the owner left empty. That also makes this a call for one calendar
    // per tab: a second would add its updates while the actions stay with the first.
    if (!m_actions.refresh) {
        m_actions.refresh = [feed](const QDateTime& now) {
            if (feed)
                feed->refresh(now);
        };
    }
    if (!m_actions.requestEventAccess) {
        m_actions.requestEventAccess = [feed] {
            if (feed)
                feed->requestEventAccess();
        };
    }
    if (!m_actions.requestReminderAccess) {
        m_actions.requestReminderAccess = [feed] {
            if (feed)
                feed->requestReminderAccess();
        };
    }
    if (!m_actions.markDone) {
        m_actions.markDone = [feed](const Reminder& reminder) {
            if (feed)
                feed->markDone(reminder);
        };
    }
    connect(&calendar, &IslandCalendar::changed, this, [this, feed] {
        if (feed)
            setState(stateOf(*feed));
    });
    setState(stateOf(calendar));
    // Rebuilt to take the actions in, even where the state is the one shown.
    rebuild();
}

void IslandCalendarTab::setNow(const QDateTime& now) {
    m_now = now;
    // Rebuilt without a comparison, as the captions depend on the time and the state does not hold
    // it.
    rebuild();
}

void IslandCalendarTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The captions are reckoned from this showing until the next.
    setNow(QDateTime::currentDateTime());
    // After setNow, so the refresh is asked for the same moment the captions use.
    if (m_actions.refresh)
        m_actions.refresh(m_now);
}

QList<QWidget*> IslandCalendarTab::rows() const {
    QList<QWidget*> rows;
    for (int index = 0; index < m_column->count(); ++index) {
        if (QWidget* widget = m_column->itemAt(index)->widget())
            rows.push_back(widget);
    }
    return rows;
}

void IslandCalendarTab::rebuild() {
    fill();
    m_column->activate();
    // Rows made while the page shows come on screen at once, not on the next turn of the event loop.
    if (isVisible()) {
        for (QWidget* row : rows())
            row->show();
    }
}

void IslandCalendarTab::fill() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, since they stay children of the page until the event loop deletes
            // them. Deletion has to wait: the rebuild may have been set off by a click on a button
            // inside one of these rows, which is still sending its signal.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto call = [](const std::function<void()>& action) {
        // Holds a copy of the action as it is now. A later change to m_actions reaches the card or
        // button with the next fill, while the row buttons below read m_actions when clicked.
        return [action] {
            if (action)
                action();
        };
    };
    switch (m_state.access) {
    case Access::notAsked:
        m_column->addWidget(new IslandEmptyCard(QStringLiteral("calendar"),
                                                QStringLiteral("See your next events here, and join calls with one click."),
                                                QStringLiteral("Allow Calendar…"), call(m_actions.requestEventAccess)));
        return;
    case Access::denied:
        // Without a permission of the desktop's, what stops the reading is that no calendar answers.
        if (m_actions.openSettings)
            m_column->addWidget(new IslandEmptyCard(QStringLiteral("calendar.badge.exclamationmark"),
                                                    QStringLiteral("TALVORN finds no calendar to read."),
                                                    QStringLiteral("Open Settings"), call(m_actions.openSettings)));
        else
            m_column->addWidget(new IslandEmptyCard(QStringLiteral("calendar.badge.exclamationmark"),
                                                    QStringLiteral("TALVORN finds no calendar to read.")));
        return;
    case Access::granted:
        break;
    }
    if (m_state.events.isEmpty())
        m_column->addWidget(new IslandEmptyCard(QStringLiteral("calendar"), QStringLiteral("Nothing else today or tomorrow.")));
    for (const Event& event : m_state.events.mid(0, shownEvents(m_state))) {
        auto* row = new IslandCalendarRow(event.title, timeText(event, m_now), islandWhite(0.55));
        row->setBar(event.color.value_or(systemBlue()));
        row->setAccessibleName(event.title + QStringLiteral(", ") + timeText(event, m_now));
        IslandButton* join = nullptr;
        if (event.link) {
            IslandButton::Look look;
            look.symbol = QStringLiteral("video.fill");
            look.title = QStringLiteral("Join");
            look.titlePixels = 11;
            look.symbolPixels = 11;
            look.height = 22;
            look.padding = 9;
            look.tint = QColor::fromRgbF(0.19f, 0.82f, 0.35f, 0.85f);
            look.blackContent = true;
            look.content = 1;
            look.hoverContent = 1;
            join = new IslandButton(look);
            join->setAccessibleName(QStringLiteral("Join ") + event.title);
            // The link is copied, since m_state may be replaced while the button lives. The link
            // goes out first, then close is called.
            connect(join, &QAbstractButton::clicked, this, [this, link = *event.link] {
                if (m_actions.openLink)
                    m_actions.openLink(link);
                if (m_actions.close)
                    m_actions.close();
            });
        }
        row->finish(join);
        m_column->addWidget(row);
    }
    switch (m_state.reminderAccess) {
    case Access::notAsked: {
        IslandButton::Look look;
        look.symbol = QStringLiteral("checklist");
        look.title = QStringLiteral("Show reminders due today…");
        look.titlePixels = 11;
        look.height = 20;
        look.padding = 10;
        look.fill = 0;
        look.hoverFill = 0.06;
        look.content = 0.7;
        look.hoverContent = 0.9;
        auto* ask = new IslandButton(look);
        connect(ask, &QAbstractButton::clicked, this, call(m_actions.requestReminderAccess));
        m_column->addWidget(ask, 0, Qt::AlignLeft);
        break;
    }
    case Access::denied:
        break;
    case Access::granted:
        for (const Reminder& reminder : m_state.reminders) {
            const QString due = dueText(reminder, m_now);
            // Both late wordings of dueText begin with this word, and the colour hangs on it: a
            // change there must be made here too.
            auto* row = new IslandCalendarRow(reminder.title, due,
                                              due.startsWith(QLatin1String("Late")) ? systemOrange() : islandWhite(0.55));
            auto* done = new IslandDoneButton(reminder.color.value_or(systemOrange()), reminder.title);
            connect(done, &QAbstractButton::clicked, this, [this, reminder] {
                if (m_actions.markDone)
                    m_actions.markDone(reminder);
            });
            row->addLeading(done);
            row->finish(nullptr);
            m_column->addWidget(row);
        }
        if (!m_state.markIssue.isEmpty()) {
            auto* issue = new QLabel(m_state.markIssue);
            // Plain text, so that characters of markup in the message appear as they are.
            issue->setTextFormat(Qt::PlainText);
            issue->setWordWrap(true);
            issue->setFont(islandFont(font(), 10.5, QFont::Medium));
            QPalette palette = issue->palette();
            palette.setColor(QPalette::WindowText, systemOrange());
            issue->setPalette(palette);
            issue->setContentsMargins(10, 0, 10, 0);
            m_column->addWidget(issue);
        }
        break;
    }
}

} // namespace talvorn
