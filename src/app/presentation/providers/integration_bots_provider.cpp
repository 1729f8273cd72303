/*
 * Keeps a list of bots with a row model beside it, and separately the slash commands of each
 * conversation. Bot operations hand the base class two lambdas, one that makes the request and one
 * that applies a good answer, while pushed events go through the base's apply helpers. Whichever
 * way the list changes, the model is then refilled from it. Command loads bypass those helpers and
 * use a generation number to tell which answer still counts.
 */
#include "presentation/providers/integration_bots_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/integration_frame_decoder.h"
#include "domain/use_cases/integration/create_bot_use_case.h"
#include "domain/use_cases/integration/delete_bot_use_case.h"
#include "domain/use_cases/integration/invite_bot_to_conversation_use_case.h"
#include "domain/use_cases/integration/list_bots_use_case.h"
#include "domain/use_cases/integration/load_commands_use_case.h"
#include "domain/use_cases/integration/regenerate_bot_token_use_case.h"
#include "domain/use_cases/integration/update_bot_use_case.h"

#include <QDebug>

namespace vintorra {

IntegrationBotsProvider::IntegrationBotsProvider(BotUseCases useCases, LoadCommandsUseCase &loadCommands,
                                                 IntegrationFrameDecoder *decoder, QObject *parent)
    : IntegrationStateProvider(parent), m_useCases(useCases), m_loadCommands(loadCommands) {
    // Without a decoder the list changes only through loads and through changes made here.
    if (decoder) {
        connect(decoder, &IntegrationFrameDecoder::botCreated, this, &IntegrationBotsProvider::onCreated);
        connect(decoder, &IntegrationFrameDecoder::botUpdated, this, &IntegrationBotsProvider::onUpdated);
        connect(decoder, &IntegrationFrameDecoder::botDeleted, this, &IntegrationBotsProvider::onDeleted);
    }
}

std::optional<BotAccount> IntegrationBotsProvider::botById(const QString &id) const {
    const qsizetype at = m_bots.indexOf(id);
    return at < 0 ? std::nullopt : std::optional<BotAccount>(m_bots.all().at(at));
}

// The model is filled apart from the list, so both have to be emptied, or rows would outlive their
// bots.
void IntegrationBotsProvider::clearEntries() {
    m_bots.assign({});
    m_model.setBots({});
}

void IntegrationBotsProvider::loadBots(const QString &spaceId) { spawn(loadBotsNow(spaceId), "IntegrationBotsProvider.loadBots"); }

QCoro::Task<> IntegrationBotsProvider::loadBotsNow(QString spaceId) {
    const auto run = [this, spaceId]() { return m_useCases.list.execute(spaceId); };
    const auto apply = [this](const QList<BotAccount> &bots) {
        m_bots.assign(bots);
        m_model.setBots(m_bots.all());
    };
    co_await runLoad<QList<BotAccount>>(spaceId, run, apply);
}

QCoro::Task<std::optional<BotCreationResult>> IntegrationBotsProvider::createBot(BotDraft draft) {
    const QString spaceId = draft.spaceId;
    const auto run = [this, draft]() { return m_useCases.create.execute(draft); };
    // The created event may have listed it first; a bot of a space left meanwhile is not listed.
    const auto apply = [this, spaceId](const BotCreationResult &created) {
        // The model is refilled only when the bot was really appended; if the event listed it
        // first, the rows already show it.
        if (admits(created.bot.id, spaceId) && m_bots.appendIfNew(created.bot)) m_model.setBots(m_bots.all());
    };
    co_return co_await runChange<BotCreationResult>({}, run, apply);
}

QCoro::Task<std::optional<BotAccount>> IntegrationBotsProvider::updateBot(BotChanges changes) {
    const auto run = [this, changes]() { return m_useCases.update.execute(changes); };
    const auto apply = [this](const BotAccount &bot) {
        // An answer for a bot that isn't listed adds nothing, so a change finishing after a switch
        // of space can't put a foreign bot in the list.
        if (m_bots.replaceById(bot)) m_model.setBots(m_bots.all());
    };
    co_return co_await runChange<BotAccount>({}, run, apply);
}

QCoro::Task<bool> IntegrationBotsProvider::deleteBot(QString botId, QString spaceId) {
    const auto run = asConfirmation([this, botId, spaceId]() { return m_useCases.remove.execute(botId, spaceId); });
    const auto apply = [this, botId](bool) {
        // The deletion is noted as well as carried out, so that a late answer or event for the
        // same id can be told from a new bot.
        noteDeleted(botId);
        m_bots.removeById(botId);
        m_model.setBots(m_bots.all());
    };
    const std::optional<bool> done = co_await runChange<bool>({}, run, apply);
    // A change that brought no value counts as not done.
    co_return done.value_or(false);
}

QCoro::Task<std::optional<BotTokenRegenerationResult>> IntegrationBotsProvider::regenerateToken(QString botId, QString spaceId) {
    const auto run = [this, botId, spaceId]() { return m_useCases.regenerateToken.execute(botId, spaceId); };
    const auto apply = [this](const BotTokenRegenerationResult &result) {
        // Only the bot part of the answer enters the list; the token travels on in the returned
        // result.
        if (m_bots.replaceById(result.bot)) m_model.setBots(m_bots.all());
    };
    co_return co_await runChange<BotTokenRegenerationResult>({}, run, apply);
}

QCoro::Task<bool> IntegrationBotsProvider::inviteBotToConversation(QString botId, QString conversationId, QString spaceId) {
    const auto run = asConfirmation(
        [this, botId, conversationId, spaceId]() { return m_useCases.invite.execute(botId, conversationId, spaceId); });
    // An invitation changes nothing about the bot entries, so there is nothing to apply.
    const auto keepList = [](bool) {};
    const std::optional<bool> done = co_await runChange<bool>({}, run, keepList);
    co_return done.value_or(false);
}

// The row model is brought along before the holder tells its listeners.
void IntegrationBotsProvider::onCreated(const BotAccount &bot) { applyCreated(m_bots, bot, [this] { m_model.setBots(m_bots.all()); }); }
void IntegrationBotsProvider::onUpdated(const BotAccount &bot) { applyUpdated(m_bots, bot, [this] { m_model.setBots(m_bots.all()); }); }
void IntegrationBotsProvider::onDeleted(const QString &botId) { applyDeleted(m_bots, botId, [this] { m_model.setBots(m_bots.all()); }); }

void IntegrationBotsProvider::loadCommands(const QString &spaceId, const QString &conversationId) {
    spawn(loadCommandsNow(spaceId, conversationId), "IntegrationBotsProvider.loadCommands");
}

// The ids are taken by value because the coroutine still needs them after the caller's references
// may have ended.
QCoro::Task<> IntegrationBotsProvider::loadCommandsNow(QString spaceId, QString conversationId) {
    QPointer<IntegrationBotsProvider> self(this);
    // The counter is shared by all conversations and isn't set back at sign-out. If load 5 is
    // under way when the lists are cleared and load 6 then recreates the entry, the answer of 5
    // finds 6 and is dropped.
    const quint64 generation = ++m_commandsGeneration;
    // Creates the entry on the first load. This reference must not be used past the co_await,
    // since other loads may rehash the map and a sign-out clears it; that is why the entry is
    // looked up again below.
    CommandList &list = m_commands[conversationId];
    list.generation = generation;
    list.loading = true;
    // Only the error is cleared; the previous commands stay readable while the new ones load.
    list.error.reset();
    Q_EMIT commandsChanged(conversationId);

    const Result<QList<SlashCommand>> result = co_await m_loadCommands.execute(spaceId, conversationId);
    // A sign-out in between took every list; a newer load of this conversation counts instead.
    if (!self || !m_commands.contains(conversationId) || m_commands[conversationId].generation != generation) co_return;
    CommandList &done = m_commands[conversationId];
    if (result.isSuccess()) {
        done.commands = result.value();
    } else {
        // The commands are left untouched here, so the last good list remains beside the error.
        done.error = result.errorMessage();
        qDebug().noquote() << QStringLiteral("Failed to load slash commands: ") + *done.error;
    }
    done.loading = false;
    Q_EMIT commandsChanged(conversationId);
}

QCoro::Task<> IntegrationBotsProvider::resetForSignOut() {
    // The keys are copied before clearing, as they are needed for the signals. Listeners are told
    // only once the map is empty, so what they read back is an empty list, no loading flag and no
    // error.
    const QStringList held = m_commands.keys();
    m_commands.clear();
    for (const QString &conversationId : held) Q_EMIT commandsChanged(conversationId);
    co_await IntegrationStateProvider::resetForSignOut();
}

} // namespace vintorra
