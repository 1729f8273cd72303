/*
 * Event records for slash commands, polls and interactive messages. Arguments are moved into const
 * public members that listeners read; the interactive message events carry only ids, so a listener
 * finds the message by them and gets any new content elsewhere.
 */
#pragma once

#include "core/events/app_event.h"

namespace vintorra {

// A slash command was answered with a reply meant only for the sender.
class SlashCommandEphemeralEvent : public AppEvent {
    VINTORRA_APP_EVENT(SlashCommandEphemeralEvent)
public:
    SlashCommandEphemeralEvent(QString content, QString conversationId, std::optional<QString> threadId = std::nullopt)
        : content(std::move(content)), conversationId(std::move(conversationId)), threadId(std::move(threadId)) {}
    const QString content;
    const QString conversationId;
    const std::optional<QString> threadId;

    QString toString() const override {
        // The reply's content is kept out of the text, which shows only where the reply belongs.
        return describe({{"conversationId", conversationId}, {"threadId", eventtext::of(threadId)}});
    }
};

class PollVoteFailedEvent : public AppEvent {
    VINTORRA_APP_EVENT(PollVoteFailedEvent)
public:
    // The poll's id comes first, then the error text; both are strings, so a swap compiles.
    PollVoteFailedEvent(QString pollId, QString message) : pollId(std::move(pollId)), message(std::move(message)) {}
    const QString pollId;
    const QString message;

    QString toString() const override { return describe({{"pollId", pollId}, {"message", message}}); }
};

class InteractiveMessageReplacedEvent : public AppEvent {
    VINTORRA_APP_EVENT(InteractiveMessageReplacedEvent)
public:
    InteractiveMessageReplacedEvent(QString messageId, QString conversationId)
        : messageId(std::move(messageId)), conversationId(std::move(conversationId)) {}
    const QString messageId;
    const QString conversationId;

    QString toString() const override { return describe({{"messageId", messageId}, {"conversationId", conversationId}}); }
};

class InteractiveMessageDeletedEvent : public AppEvent {
    VINTORRA_APP_EVENT(InteractiveMessageDeletedEvent)
public:
    // Has the same two fields as InteractiveMessageReplacedEvent, so only the event's type tells a
    // deletion from a replacement.
    InteractiveMessageDeletedEvent(QString messageId, QString conversationId)
        : messageId(std::move(messageId)), conversationId(std::move(conversationId)) {}
    const QString messageId;
    const QString conversationId;

    QString toString() const override { return describe({{"messageId", messageId}, {"conversationId", conversationId}}); }
};

} // namespace vintorra
