#pragma once

#include <QMetaType>
#include <QStringList>

namespace vintorra {

// The signed-in user's effective permission codes in the loaded space, as the service sent them.
// Features only ask whether a code is present; nothing is derived from tags on the client.
class SpacePermissions {
    Q_GADGET
    Q_PROPERTY(QStringList codes READ codes CONSTANT)
    Q_PROPERTY(bool canModerateVoice READ canModerateVoice CONSTANT)
    Q_PROPERTY(bool canCreateVoiceChannel READ canCreateVoiceChannel CONSTANT)
    Q_PROPERTY(bool canRenameChat READ canRenameChat CONSTANT)
    Q_PROPERTY(bool canDeleteChat READ canDeleteChat CONSTANT)
    Q_PROPERTY(bool canManageChatAccess READ canManageChatAccess CONSTANT)
    Q_PROPERTY(bool canEditConversation READ canEditConversation CONSTANT)
    Q_PROPERTY(bool canPinThread READ canPinThread CONSTANT)
    Q_PROPERTY(bool canManageSoundboard READ canManageSoundboard CONSTANT)
    Q_PROPERTY(bool canUseSoundboard READ canUseSoundboard CONSTANT)

public:
    SpacePermissions() = default;
    explicit SpacePermissions(QStringList codes) : m_codes(std::move(codes)) {}

    const QStringList &codes() const { return m_codes; }
    // Exact text comparison; letter case matters.
    Q_INVOKABLE bool has(const QString &code) const { return m_codes.contains(code, Qt::CaseSensitive); }

    bool canModerateVoice() const { return has(QStringLiteral("voice:moderate")); }
    bool canCreateVoiceChannel() const { return has(QStringLiteral("space:create_chat")); }
    bool canRenameChat() const { return has(QStringLiteral("space:rename_chat")); }
    bool canDeleteChat() const { return has(QStringLiteral("space:delete_chat")); }
    bool canManageChatAccess() const { return has(QStringLiteral("space:manage_chat_access")); }
    bool canEditConversation() const { return canRenameChat() || canDeleteChat() || canManageChatAccess(); }
    bool canPinThread() const { return has(QStringLiteral("space:pin_thread")); }
    bool canManageSoundboard() const { return has(QStringLiteral("voice:manage_soundboard")); }
    bool canUseSoundboard() const { return has(QStringLiteral("voice:use_soundboard")); }

private:
    QStringList m_codes;
};

} // namespace vintorra

Q_DECLARE_METATYPE(vintorra::SpacePermissions)
