// Integrations: the commands a conversation offers after "/" ("integration.commands.list") — the
// service's own "/poll" and "/remind"; no bots exist here yet. A "/remind …" message is answered
// privately (an ephemeral reply to the sender, nothing stored), as the real service confirms a
// reminder; "/poll" goes out as an ordinary message.
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/message_store.h"

#include <QJsonArray>

namespace vintorra::devservice {

namespace {

QJsonArray builtinCommands() {
    return {QJsonObject{{"trigger", "/poll"},
                        {"description", QStringLiteral("Создать опрос с вариантами ответа")},
                        {"usage_hint", QStringLiteral("\"Вопрос\" \"Вариант 1\" \"Вариант 2\"")},
                        {"is_builtin", true}},
            QJsonObject{{"trigger", "/remind"},
                        {"description", QStringLiteral("Напомнить себе или участнику")},
                        {"usage_hint", QStringLiteral("me \"Текст\" in 30m")},
                        {"is_builtin", true}}};
}

class IntegrationFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        auto &spaces = service.stores().get<SpaceStore>();
        auto &conversations = service.stores().get<ConversationStore>();
        service.handleSession(QStringLiteral("integration.commands.list"),
                              [&spaces, &conversations](const ServiceRequest &r, const Caller &c) {
                                  const QString spaceId = textArg(r, "space_id");
                                  const QString conversationId = textArg(r, "conversation_id");
                                  if (!spaces.isMember(spaceId, c.user.id))
                                      return replyFailure(r, QStringLiteral("space not found"), QStringLiteral("NOT_FOUND"));
                                  if (!conversationId.isEmpty() && !conversations.canAccess(conversationId, c.user.id))
                                      return replyFailure(r, QStringLiteral("conversation not found"), QStringLiteral("NOT_FOUND"));
                                  r.reply(QJsonObject{{"commands", builtinCommands()}});
                              });
        service.stores().get<MessageStore>().setCommandAnswer(
            [](const QString &, const QString &, const QString &text) -> std::optional<QString> {
                const QString command = text.trimmed();
                if (!command.startsWith(QLatin1String("/remind "))) return std::nullopt;
                return QStringLiteral("Напоминание создано: ") + command.mid(8).trimmed();
            });
    }
};

} // namespace

std::unique_ptr<ServiceFamily> makeIntegrationFamily() { return std::make_unique<IntegrationFamily>(); }

} // namespace vintorra::devservice
