#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <functional>

namespace vintorra::devservice {

class DevService;
class IntegrationStore;

// The devservice's own bot, for trying bot messages by hand and in tests. "/testbot" in a channel
// (by a manager of its space) makes the bot once, invites it to the channel and has it post, with
// its token over the bot HTTP side like any outside bot: a message with buttons, a select and a form
// button, a rich message, and the message of an agent run that the bot edits through its states, one
// step every `agentStep` of the service's clock, until the run is completed. Its HTTP side answers
// the presses and form submissions of signed-in members and keeps every body it received exactly as
// it came.
class TestBot {
public:
    TestBot(DevService &service, IntegrationStore &store);

    // The private answer to "/testbot" in the conversation.
    QString start(const QString &caller, const QString &conversationId);

    QHttpServerResponse answerClick(const QHttpServerRequest &request);
    QHttpServerResponse answerSubmit(const QHttpServerRequest &request);
    QHttpServerResponse chart() const;

    // Every body of a press or a submission, byte for byte, in arrival order.
    const QList<QByteArray> &clicks() const { return m_clicks; }
    const QList<QByteArray> &submissions() const { return m_submissions; }
    // Whether a step of the agent run waits on the clock.
    bool runStepPlanned() const { return m_plannedRunSteps > 0; }

    static constexpr const char *command = "/testbot";
    static constexpr std::chrono::seconds agentStep{3};

private:
    bool signedIn(const QHttpServerRequest &request) const;
    // `posted` hears the new message's id once the service took it.
    void post(const QString &token, const QString &conversationId, const QString &text, const QString &metadata,
              std::function<void(const QString &messageId)> posted = {});
    // Edits the run's message to step `step` and plans the step after it.
    void advanceRun(const QString &token, const QString &messageId, int step);
    void planRunStep(const QString &token, const QString &messageId, int step);

    DevService &m_service;
    IntegrationStore &m_store;
    QNetworkAccessManager m_network;
    QHash<QString, QString> m_tokens;  // bot token by space id
    QHash<QString, QString> m_openForms;  // form token -> message id
    QList<QByteArray> m_clicks;
    QList<QByteArray> m_submissions;
    int m_formCount = 0;
    int m_plannedRunSteps = 0;
};

} // namespace vintorra::devservice
