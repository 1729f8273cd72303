#pragma once

#include "core/utils/clock.h"
#include "domain/entities/user.h"
#include "presentation/providers/auth_state.h"

#include <QDateTime>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthRepository;
class ConnectionManager;
class DeviceInfoService;
class RefreshTokenUseCase;
struct ApiConfig;

// The start-up check of a stored session and its own retries. A stored access token that is still
// valid connects at once; an expired one is refreshed first. A connection that may heal keeps the
// user signed in on the connection-failure state; anything else ends the stored session.
//
// When the refresh itself fails for the network, the connection manager was never given the
// session and nothing else would try again, so this retries by itself: 5 s doubling to 60 s, and
// 2 s after the system reports the network back.
class StartupSessionResume : public QObject {
    Q_OBJECT
public:
    struct ConnectAttempt {
        std::exception_ptr failure;  // none when the manager's connect returned
    };

    // What the resume does to the authentication holder whose session it resumes.
    class Session {
    public:
        virtual ~Session() = default;
        // A new check begins: a new session generation, the checking state, no error text, and
        // listeners told. Answers the generation.
        virtual quint64 beginCheck() = 0;
        // Whether no sign-in, sign-out or later check came since `generation` began.
        virtual bool isCurrent(quint64 generation) const = 0;
        virtual AuthState currentState() const = 0;
        virtual void setState(AuthState state) = 0;
        virtual void setError(QString error) = 0;
        // The notice the welcome screen shows once after a sign-out the user did not ask for.
        virtual void setSessionEndedBanner(QString banner) = 0;
        // Gives the manager the session and connects.
        virtual QCoro::Task<ConnectAttempt> connectSession(QString token) = 0;
        virtual QCoro::Task<qint64> secondsUntilStoredExpiry() = 0;
        // The stored session is resumed for `user`.
        virtual void resumed(qint64 lifetimeSeconds, const User &user) = 0;
        // Ends a session that cannot be used (every piece of the user's state goes with it).
        virtual QCoro::Task<> endSessionQuietly() = 0;
        virtual bool managerHasSession() const = 0;
        // Finds out, in the background, why the service cannot be reached.
        virtual void diagnose() = 0;
        virtual void notify() = 0;
    };

    struct Dependencies {
        AuthRepository &repository;
        RefreshTokenUseCase &refreshToken;
        ConnectionManager &connectionManager;
        DeviceInfoService &deviceInfo;
        const ApiConfig &config;
        Clock &clock;
    };

    StartupSessionResume(Session &session, Dependencies deps, QObject *parent = nullptr);
    ~StartupSessionResume() override;

    // The whole check, once.
    QCoro::Task<> check();

    // When the next automatic attempt is due; none while none is scheduled.
    const std::optional<QDateTime> &retryAt() const { return m_retryAt; }
    // The network as the system reports it: its return brings a scheduled attempt forward.
    void setNetworkAvailable(bool online);
    // No attempt is scheduled any more (a session began or ended).
    void cancel();
    // The next schedule starts again from the first pause (a session stands).
    void resetBackoff() { m_retries = 0; }

private:
    // The connection of the resumed session could not be made: stay signed in and keep trying, or
    // end the session with `message`.
    QCoro::Task<> handleConnectionError(std::exception_ptr error, QString message);
    // Buys a new token with the stored refresh token and connects with it. `refused`: the service
    // turned the current token away, so a session-ending answer also leaves the notice.
    QCoro::Task<> resumeByRefresh(quint64 generation, User storedUser, bool refused);
    void enterConnectionFailure();
    void schedule();
    void runScheduled();

    Session &m_session;
    Dependencies m_deps;
    std::unique_ptr<ClockTimer> m_retryTimer;
    std::unique_ptr<ClockTimer> m_networkBackTimer;
    int m_retries = 0;
    std::optional<QDateTime> m_retryAt;
    bool m_networkOnline = true;
};

} // namespace vintorra
