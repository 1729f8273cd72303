/*
 * Drives a demo bot that posts through the service's own HTTP routes and answers the clicks and
 * forms its messages lead to. start makes or reuses one bot per space, invites it to the
 * conversation and posts three messages: buttons, a build report and an agent run. The run then
 * moves on by timer, each step editing that same message. answerClick and answerSubmit serve the
 * other direction and are tied together by m_openForms, which holds the form tokens handed out and
 * not yet used up. The action and field ids written into the messages must stay the same as those
 * the two methods read.
 */
#include "families/test_bot.h"

#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/integration_store.h"
#include "families/store_answer.h"
#include "http_routes.h"

#include "core/utils/json_reader.h"
#include "core/utils/clock.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace vintorra::devservice {

namespace {

QHttpServerResponse testBotAnswer(const QJsonObject &body, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) {
    return QHttpServerResponse("application/json", QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

QString compactText(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

// The token is derived from the action, so "approve" carries "testbot.approve". Without a style
// the key is left out of the JSON altogether rather than sent empty.
QJsonObject testBotButton(const char *actionId, const QString &text, const char *style = nullptr) {
    QJsonObject button{{"type", "button"}, {"action_id", actionId}, {"text", text}, {"data", QStringLiteral("testbot")},
                       {"signed_token", QStringLiteral("testbot.") + QLatin1String(actionId)}};
    if (style) button.insert("style", style);
    return button;
}

// Buttons of each kind of answer, a select and a button that opens the form.
QString interactiveMetadata() {
    // Each action_id here has its own branch in answerClick; an id without one gets the "unknown
    // action" answer. The "retire" button is written out by hand because it needs a confirm
    // object, which testBotButton does not build.
    const QJsonArray elements{
        testBotButton("approve", QStringLiteral("Одобрить"), "primary"),
        QJsonObject{{"type", "button"},
                    {"action_id", "retire"},
                    {"text", QStringLiteral("Закрыть заявку")},
                    {"style", "danger"},
                    {"signed_token", "testbot.retire"},
                    {"confirm",
                     QJsonObject{{"title", QStringLiteral("Закрыть заявку?")},
                                 {"text", QStringLiteral("Кнопки заявки исчезнут у всех.")},
                                 {"confirm_label", QStringLiteral("Закрыть")},
                                 {"cancel_label", QStringLiteral("Отмена")}}}},
        testBotButton("slow", QStringLiteral("Слишком часто")),
        QJsonObject{{"type", "select"},
                    {"action_id", "priority"},
                    {"signed_token", "testbot.priority"},
                    {"placeholder", QStringLiteral("Приоритет")},
                    {"options", QJsonArray{QJsonObject{{"value", "low"}, {"label", QStringLiteral("Низкий")}},
                                           QJsonObject{{"value", "high"}, {"label", QStringLiteral("Высокий")}}}}},
        testBotButton("form", QStringLiteral("Заполнить форму")),
    };
    return compactText({{"version", 1}, {"blocks", QJsonArray{QJsonObject{{"type", "actions"}, {"elements", elements}}}}});
}

// An attachment with fields, blocks with an image from the devservice itself, and a body long
// enough to be clipped.
QString richMetadata(const QString &imageUrl) {
    QStringList lines;
    for (int i = 1; i <= 30; ++i) lines << QStringLiteral("Строка отчёта %1: всё в порядке.").arg(i);
    const QJsonObject attachment{{"color", "#2BA9B3"},
                                 {"author_name", QStringLiteral("Тестовый бот")},
                                 {"title", QStringLiteral("Ночная сборка")},
                                 {"title_link", "https://example.org/builds/42"},
                                 {"text", lines.join(QLatin1Char('\n'))},
                                 {"fields", QJsonArray{QJsonObject{{"title", QStringLiteral("Ветка")}, {"value", "main"}, {"short", true}},
                                                       QJsonObject{{"title", QStringLiteral("Длительность")}, {"value", QStringLiteral("12 мин")}, {"short", true}}}},
                                 {"footer", "CI"}};
    const QJsonArray blocks{
        QJsonObject{{"type", "header"}, {"text", QJsonObject{{"type", "plain_text"}, {"text", QStringLiteral("Итоги сборки")}}}},
        QJsonObject{{"type", "section"}, {"text", QJsonObject{{"type", "mrkdwn"}, {"text", QStringLiteral("*Готово:* 128 тестов")}}}},
        QJsonObject{{"type", "divider"}},
        QJsonObject{{"type", "image"}, {"image_url", imageUrl}, {"alt_text", QStringLiteral("График сборки")}},
    };
    return compactText({{"attachments", QJsonArray{attachment}}, {"blocks", blocks}});
}

// The form the "form" button opens: a date the bot checks itself, a required choice and a checkbox.
QJsonObject taskFormSchema() {
    // The ids "title" and "due" are the keys under which answerSubmit looks up the values and
    // reports errors, so renaming one here means renaming it there too.
    return {{"title", QStringLiteral("Новая задача")},
            {"submit_label", QStringLiteral("Создать")},
            {"fields",
             QJsonArray{QJsonObject{{"id", "title"}, {"label", QStringLiteral("Название")}, {"type", "text"}, {"required", true}},
                        QJsonObject{{"id", "due"},
                                    {"label", QStringLiteral("Срок (ДД.ММ)")},
                                    {"type", "text"},
                                    {"required", true},
                                    {"placeholder", QStringLiteral("31.12")}},
                        QJsonObject{{"id", "team"},
                                    {"label", QStringLiteral("Команда")},
                                    {"type", "select"},
                                    {"required", true},
                                    {"options", QJsonArray{QJsonObject{{"value", "dev"}, {"label", QStringLiteral("Разработка")}},
                                                           QJsonObject{{"value", "ops"}, {"label", QStringLiteral("Эксплуатация")}}}}},
                        QJsonObject{{"id", "urgent"}, {"label", QStringLiteral("Срочно")}, {"type", "checkbox"}}}}};
}

// The states an agent run of the bot goes through; the last one ends it.
struct AgentRunStep {
    const char *status;
    QString line;
};
// The order is the run itself: entry 0 is shown by the first post, and the later ones are reached
// one timer at a time. The line of the last entry also becomes the message text when the run ends.
const AgentRunStep kAgentRunSteps[] = {
    {"gathering_context", QStringLiteral("Собираю контекст")},
    {"using_tool", QStringLiteral("Запускаю проверки")},
    {"finalizing", QStringLiteral("Готовлю отчёт")},
    {"completed", QStringLiteral("Проверка завершена: ошибок нет")},
};
constexpr int kAgentRunStepCount = int(std::size(kAgentRunSteps));
const QString kAgentRunText = QStringLiteral("Агент проверяет сборку");

// Steps count from 0 and index the table unchecked, so callers must stay within 0 to
// kAgentRunStepCount - 1. The sequence sent counts from 1: step 0 gives sequence 1 and is not
// terminal, step 3 gives sequence 4 and is terminal.
QString agentRunMetadata(int step) {
    const AgentRunStep &at = kAgentRunSteps[step];
    const bool last = step == kAgentRunStepCount - 1;
    return compactText({{"version", 1},
                        {"kind", "agent_run"},
                        {"agent_run", QJsonObject{{"run_id", "testbot-run"},
                                                  {"sequence", step + 1},
                                                  {"is_terminal", last},
                                                  {"status", at.status},
                                                  {"status_text", at.line}}}});
}

// The pattern wants two digits on both sides, and QDate then rejects days the month lacks: "31.12"
// passes, "31.04" fails as a date, and "1.2" fails on its shape. Spaces around the text are
// ignored.
bool isDayAndMonth(const QString &text) {
    static const QRegularExpression shape(QStringLiteral("^(\\d{2})\\.(\\d{2})$"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    // A leap year, so 29.02 is a date too.
    return match.hasMatch() && QDate(2028, match.captured(2).toInt(), match.captured(1).toInt()).isValid();
}

} // namespace

TestBot::TestBot(DevService &service, IntegrationStore &store) : m_service(service), m_store(store) {}

// The returned text is the whole result, for refusals as well as success. Success means the bot is
// in the conversation and the posts were started; they finish later, and their failures do not
// show in this text.
QString TestBot::start(const QString &caller, const QString &conversationId) {
    const ConversationRecord *conversation = m_service.stores().get<ConversationStore>().find(conversationId);
    // An unknown conversation and one that belongs to no space get the same answer, since a bot is
    // created within a space.
    if (!conversation || conversation->spaceId.isEmpty()) return QStringLiteral("Тестовый бот работает только в каналах пространства.");
    const QString spaceId = conversation->spaceId;
    // An empty token means no bot has been made for this space yet, which is what leads into the
    // creation branch.
    QString token = m_tokens.value(spaceId);
    QString botId;
    if (token.isEmpty()) {
        const IntegrationStore::Outcome created =
            m_store.createBot(caller, {{"space_id", spaceId}, {"name", "testbot"}, {"display_name", QStringLiteral("Тестовый бот")}});
        if (created.refused()) return QStringLiteral("Тестовый бот не создан: ") + created.error;
        // The managers' bot lists follow, as after any bot made on the integrations screen.
        pushAll(m_service, created.pushes);
        token = created.payload.value("token").toString();
        // Kept before the invitation is tried, so if that is refused the next start reuses this
        // bot instead of creating a second one.
        m_tokens.insert(spaceId, token);
    }
    // Only the token is kept per space, so the bot's id is looked up from it on each start.
    botId = m_store.botOfToken(token) ? m_store.botOfToken(token)->id : QString();
    const IntegrationStore::Outcome invited =
        m_store.inviteBot(caller, {{"space_id", spaceId}, {"bot_id", botId}, {"conversation_id", conversationId}});
    if (invited.refused()) return QStringLiteral("Тестовый бот не приглашён: ") + invited.error;
    post(token, conversationId, QStringLiteral("Новая заявка: выберите действие"), interactiveMetadata());
    post(token, conversationId, QStringLiteral("Отчёт о сборке"),
         richMetadata(m_service.httpUrl(QStringLiteral("/testbot/chart.png")).toString()));
    // The post already shows step 0, so the timer chain begins at step 1. It needs the id of the
    // new message, which is known only once the post has been answered.
    post(token, conversationId, kAgentRunText, agentRunMetadata(0),
         [this, token](const QString &messageId) { planRunStep(token, messageId, 1); });
    return QStringLiteral("Тестовый бот запущен");
}

// Returns at once; the answer is handled when the network reply finishes. The callback runs only
// if the request succeeded and the answer names a message id, so a failed first post means the
// agent run never advances.
void TestBot::post(const QString &token, const QString &conversationId, const QString &text, const QString &metadata,
                   std::function<void(const QString &messageId)> posted) {
    QNetworkRequest request(m_service.httpUrl(QStringLiteral("/api/v1/bot/messages")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const QJsonObject body{{"conversation_id", conversationId}, {"text", text}, {"bot_metadata_json", metadata}};
    QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The callback is moved into the lambda because it must outlive this call.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, posted = std::move(posted)] {
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        if (!posted || reply->error() != QNetworkReply::NoError) return;
        const auto answer = json::parseObject(reply->readAll());
        const QString messageId =
            answer ? answer->value(QLatin1StringView("message")).toObject().value(QLatin1StringView("message_id")).toString() : QString();
        if (!messageId.isEmpty()) posted(messageId);
    });
}

// Rewrites the existing message through PATCH, so the run stays one message. Called with 1, 2 and
// 3 in turn, it makes three edits and then plans nothing more.
void TestBot::advanceRun(const QString &token, const QString &messageId, int step) {
    QNetworkRequest request(m_service.httpUrl(QStringLiteral("/api/v1/bot/messages/") + messageId));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const bool last = step == kAgentRunStepCount - 1;
    // The finished run's message says how it ended; until then it names the task.
    const QJsonObject body{{"text", last ? kAgentRunSteps[step].line : kAgentRunText}, {"bot_metadata_json", agentRunMetadata(step)}};
    QNetworkReply *reply = m_network.sendCustomRequest(request, "PATCH", QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // Planned without waiting for the PATCH to be answered, so an edit that fails does not stop
    // the run.
    if (!last) planRunStep(token, messageId, step + 1);
}

// m_plannedRunSteps counts the steps scheduled but not yet fired. It drops before advanceRun,
// which may plan the next one, so a single run swings between 1 and 0 and rests at 0 after its
// last step.
void TestBot::planRunStep(const QString &token, const QString &messageId, int step) {
    ++m_plannedRunSteps;
    m_service.clock().singleShot(agentStep, &m_network, [this, token, messageId, step] {
        --m_plannedRunSteps;
        advanceRun(token, messageId, step);
    });
}

// Looks for a user's session among the accounts, not for the bot token that post sends. The prefix
// must match exactly, including case and the space: "Bearer abc" looks up "abc".
bool TestBot::signedIn(const QHttpServerRequest &request) const {
    const QByteArray authorization = headerOf(request, "authorization");
    const QByteArray prefix("Bearer ");
    return authorization.startsWith(prefix) &&
           m_service.accounts().sessionByAccessToken(QString::fromUtf8(authorization.mid(prefix.size()).trimmed()));
}

QHttpServerResponse TestBot::chart() const {
    // A small bar chart drawn per request: the picture of the rich message comes from the service.
    QImage image(480, 200, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF6, 0xF8));
    QPainter painter(&image);
    const int heights[] = {60, 120, 90, 160, 140, 180};
    // Bars stand on y = 190 and are 50 wide with a step of 75. The last starts at x = 405 and ends
    // at 455, inside the 480 width, and its height of 180 puts its top at y = 10.
    for (int i = 0; i < 6; ++i) painter.fillRect(30 + i * 75, 190 - heights[i], 50, heights[i], QColor(0x2B, 0xA9, 0xB3));
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return httpBytes(bytes, "image/png");
}

QHttpServerResponse TestBot::answerClick(const QHttpServerRequest &request) {
    using Status = QHttpServerResponse::StatusCode;
    if (!signedIn(request)) return testBotAnswer({{"error", "not signed in"}}, Status::Unauthorized);
    // Recorded after the sign-in check but before parsing, so a malformed body is kept while one
    // from a caller without a session is not.
    m_clicks.append(request.body());
    const auto body = json::parseObject(request.body());
    if (!body) return testBotAnswer({{"error", "the body must be a JSON object"}}, Status::BadRequest);
    const QString action = body->value(QLatin1StringView("action_id")).toString();
    if (action == QLatin1String("approve")) return testBotAnswer({{"ok", true}, {"ephemeral_text", QStringLiteral("Заявка одобрена")}});
    if (action == QLatin1String("retire")) return testBotAnswer({{"error", "gone"}}, Status::Gone);
    if (action == QLatin1String("slow")) {
        // Held in a variable because the header is added after the answer is built; Retry-After is
        // in seconds.
        QHttpServerResponse limited = testBotAnswer({{"error", "slow down"}}, Status::TooManyRequests);
        limited.setHeader("Retry-After", "30");
        return limited;
    }
    if (action == QLatin1String("priority"))
        return testBotAnswer({{"ok", true},
                              {"ephemeral_text", QStringLiteral("Приоритет: ") + body->value(QLatin1StringView("selected_value")).toString()}});
    if (action == QLatin1String("form")) {
        // The counter makes each opened form's token distinct: "testbot-form-1", then
        // "testbot-form-2". answerSubmit accepts only tokens entered in m_openForms here.
        const QString formToken = QStringLiteral("testbot-form-%1").arg(++m_formCount);
        m_openForms.insert(formToken, body->value(QLatin1StringView("message_id")).toString());
        return testBotAnswer({{"ok", true}, {"open_modal", QJsonObject{{"token", formToken}, {"schema", taskFormSchema()}}}});
    }
    // Sent with status 200, the default of testBotAnswer; the failure is told by "ok" being false.
    return testBotAnswer({{"ok", false}, {"error", QStringLiteral("Неизвестное действие")}});
}

QHttpServerResponse TestBot::answerSubmit(const QHttpServerRequest &request) {
    using Status = QHttpServerResponse::StatusCode;
    if (!signedIn(request)) return testBotAnswer({{"error", "not signed in"}}, Status::Unauthorized);
    m_submissions.append(request.body());
    const auto body = json::parseObject(request.body());
    if (!body) return testBotAnswer({{"error", "the body must be a JSON object"}}, Status::BadRequest);
    // Covers a token that was never handed out as well as one whose form has already been
    // submitted successfully.
    if (!m_openForms.contains(body->value(QLatin1StringView("token")).toString()))
        return testBotAnswer({{"error", "form expired"}}, Status::Gone);
    const QJsonObject values = body->value(QLatin1StringView("values")).toObject();
    // Errors are collected under their field ids, so one answer reports all of them: a blank title
    // with "31.02" as the date yields both entries. An absent value reads as an empty string and
    // fails the same checks.
    QJsonObject errors;
    if (values.value(QLatin1StringView("title")).toString().trimmed().isEmpty()) errors.insert("title", QStringLiteral("Нужно название"));
    if (!isDayAndMonth(values.value(QLatin1StringView("due")).toString()))
        errors.insert("due", QStringLiteral("Такой даты нет: нужен день и месяц, например 31.12"));
    // Returns with the token still open, so the corrected form can be sent again under it.
    if (!errors.isEmpty()) return testBotAnswer({{"ok", false}, {"error", QStringLiteral("Проверьте поля формы")}, {"errors", errors}});
    // Used up only on success; repeating the same submission then gets "form expired".
    m_openForms.remove(body->value(QLatin1StringView("token")).toString());
    return testBotAnswer({{"ok", true}, {"ephemeral_text", QStringLiteral("Задача создана: ") + values.value(QLatin1StringView("title")).toString()}});
}

} // namespace vintorra::devservice
