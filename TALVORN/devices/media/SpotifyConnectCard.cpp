/*
 * Builds the card that links a Spotify account and mirrors the queue controller in it. The
 * controller holds the sign-in state: clicks and the Return key are passed on to it, and its
 * changed signal leads to refresh(), which works out visibility, texts and the Connect button
 * afresh. Edits of the field run refresh() too, because the button depends on what is typed.
 */
#include "TALVORN/devices/media/SpotifyConnectCard.h"

#include "TALVORN/devices/media/MediaPlainLabel.h"
#include "TALVORN/devices/media/SpotifyQueueController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace talvorn {

// The redirect URI in this text has to equal what the controller's redirectURI() builds from its
// port, because Spotify accepts only a URI registered for the app.
const QString SpotifyConnectCard::helpText = QStringLiteral(
    "No player on the desktop shares its queue, but Spotify's Web API does for your own account. It needs your own "
    "free Spotify app: at developer.spotify.com › Dashboard › Create app, add the redirect URI "
    "http://127.0.0.1:43117/spotify, tick Web API, then paste its Client ID here. Only the song queue is read.");

SpotifyConnectCard::SpotifyConnectCard(SpotifyQueueController& spotify, QWidget* parent)
    : QWidget(parent), m_spotify(spotify) {
    setObjectName(QStringLiteral("spotifyConnectCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);
    column->addWidget(new KitText(QStringLiteral("Up next from Spotify"), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    column->addWidget(new KitText(helpText, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    // The row has no parent until addLayout() below, which also gives the widgets put into it
    // their parent.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(QStringLiteral("Client ID"));
    m_field->setMaximumWidth(300);
    m_field->setAccessibleName(QStringLiteral("Client ID"));
    row->addWidget(m_field, 1);
    // Holds the check mark, the text and the Disconnect button, so refresh() switches all three
    // with one call.
    m_connected = new QWidget;
    auto* connectedRow = new QHBoxLayout(m_connected);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    connectedRow->setSpacing(6);
    auto* check = new QLabel;
    check->setPixmap(KitSymbols::pixmap(u"checkmark.circle.fill", 12, QColor(0x28, 0xa7, 0x45), 2));
    connectedRow->addWidget(check);
    auto* connectedText = new KitText(QStringLiteral("Connected"), KitFont::make(12, QFont::Normal),
                                      AdaptiveColor::fixed(QColor(0x28, 0xa7, 0x45)));
    connectedRow->addWidget(connectedText);
    m_disconnect = new KitBorderedButton(QStringLiteral("Disconnect"));
    connectedRow->addWidget(m_disconnect);
    row->addWidget(m_connected);
    m_connect = new KitBorderedButton(QStringLiteral("Connect…"));
    row->addWidget(m_connect);
    row->addStretch(0);
    column->addLayout(row);
    m_problem = mediaPlainLabel(KitFont::make(11, QFont::Normal));
    m_problem->setObjectName(QStringLiteral("spotifyProblem"));
    column->addWidget(m_problem);

    // Return stores the ID without starting a sign-in.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_spotify.setClientID(m_field->text()); });
    connect(m_field, &QLineEdit::textChanged, this, &SpotifyConnectCard::refresh);
    connect(m_connect, &QAbstractButton::clicked, this, [this] {
        // The ID goes first, since connect() checks and sends the controller's stored ID and not
        // the field's text.
        m_spotify.setClientID(m_field->text());
        m_spotify.connect();
    });
    connect(m_disconnect, &QAbstractButton::clicked, this, [this] { m_spotify.disconnect(); });
    connect(&spotify, &SpotifyQueueController::changed, this, &SpotifyConnectCard::refresh);
    m_field->setText(spotify.clientID());
    // An empty stored ID leaves the field unchanged, so no textChanged arrives to run the first
    // refresh.
    refresh();
}

void SpotifyConnectCard::showEvent(QShowEvent* event) {
    // The kept sign-in is looked up when the card is first shown; the answer may come later,
    // through changed.
    m_spotify.recallSignIn();
    // Text that was typed but not handed to the controller gives way to the stored ID.
    m_field->setText(m_spotify.clientID());
    QWidget::showEvent(event);
}

QString SpotifyConnectCard::problemText() const {
    // isVisibleTo() leaves the card's own visibility out, so the answer is the same while the card
    // is off screen.
    return m_problem->isVisibleTo(this) ? m_problem->text() : QString();
}

void SpotifyConnectCard::refresh() {
    const bool connected = m_spotify.isConnected();
    m_connected->setVisible(connected);
    m_connect->setVisible(!connected);
    m_connect->setText(m_spotify.isConnecting() ? QStringLiteral("Waiting for the browser…") : QStringLiteral("Connect…"));
    // Trimmed as setClientID() does, so an ID pasted with spaces around it still enables the
    // button.
    m_connect->setEnabled(!m_spotify.isConnecting() && SpotifyQueueController::isValidClientID(m_field->text().trimmed()));
    m_problem->setVisible(m_spotify.problem().has_value());
    m_problem->setText(m_spotify.problem().value_or(QString()));
}

} // namespace talvorn
