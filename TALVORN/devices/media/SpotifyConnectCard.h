/*
 * Declares the card widget that shows the Spotify sign-in and passes the user's actions to the
 * controller. It holds that controller by reference, so the controller must outlive it.
 */
#pragma once

#include <QWidget>

class QLineEdit;
class QLabel;

namespace talvorn {

class KitBorderedButton;
class KitText;
class SpotifyQueueController;

// Where the user pastes the Client ID of their own Spotify app, connects and disconnects.
class SpotifyConnectCard final : public QWidget {
    Q_OBJECT
public:
    explicit SpotifyConnectCard(SpotifyQueueController& spotify, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    KitBorderedButton* connectButton() const { return m_connect; }
    KitBorderedButton* disconnectButton() const { return m_disconnect; }
    // Empty while no problem is shown.
    QString problemText() const;

    static const QString helpText;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sets every changing part from the controller's present state, so it may run at any time once
    // the widgets exist.
    void refresh();

    SpotifyQueueController& m_spotify;
    QLineEdit* m_field = nullptr;
    KitBorderedButton* m_connect = nullptr;
    QWidget* m_connected = nullptr;
    KitBorderedButton* m_disconnect = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace talvorn
