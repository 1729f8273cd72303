#pragma once

#include "presentation/providers/messages/messages_provider.h"

#include <functional>
#include <memory>

namespace vintorra {

// Builds the message lists that open and close with a view: one per open thread (with the
// connection wait, without a catch-up of its own) and one per voice-channel screen (neither). Their
// owners bind, activate and dispose them.
class MessageListFactory {
public:
    using Build = std::function<std::unique_ptr<MessagesProvider>(bool withConnectionWait)>;
    explicit MessageListFactory(Build build) : m_build(std::move(build)) {}

    std::unique_ptr<MessagesProvider> createThreadList() const { return m_build(true); }
    std::unique_ptr<MessagesProvider> createVoiceChannelList() const { return m_build(false); }

private:
    Build m_build;
};

} // namespace vintorra
