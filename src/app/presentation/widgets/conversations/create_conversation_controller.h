#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;

// The form that starts a chat or a voice channel: the name rules, the public or private choice, a
// public creation straight from the form, or the name handed on to the members-and-tags step. The
// form closes only when its own creation succeeded: it reads that creation's outcome, never the
// list holder's texts, which a failed load or another creation may have left behind.
class CreateConversationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool voice READ voice WRITE setVoice NOTIFY formChanged)
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY formChanged)
    Q_PROPERTY(bool isPublic READ isPublic WRITE setPublic NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(QString error READ error NOTIFY formChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY formChanged)

public:
    static constexpr qsizetype kMaxNameLength = 100;
    static constexpr qsizetype kMinVoiceNameLength = 2;

    struct Dependencies {
        ConversationsProvider *conversations = nullptr;
        std::function<std::optional<QString>()> currentSpaceId;
        std::function<std::optional<QString>()> currentUserId;
    };

    explicit CreateConversationController(QObject *parent = nullptr);
    CreateConversationController(Dependencies dependencies, QObject *parent = nullptr);

    // A chat name: not empty, at most 100 UTF-16 units as typed (blanks pass; the request refuses them).
    static QString validateChatName(const QString &name);
    // A voice channel name: at least 2 units once trimmed, at most 100 as typed.
    static QString validateVoiceName(const QString &name);

    bool voice() const { return m_voice; }
    void setVoice(bool voice);
    // The voice form's space (the panel gives it); the chat form reads the current space.
    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    bool isPublic() const { return m_public; }
    void setPublic(bool isPublic);
    bool busy() const { return m_busy; }
    bool creating() const;
    QString error() const { return m_error; }
    QString nameError() const { return m_nameError; }

    // The form's button: a public creation, or on to the members step.
    Q_INVOKABLE void submit(const QString &name);
    // Enter in the name field: only a public creation.
    Q_INVOKABLE void submitFromEnter(const QString &name);
    QCoro::Task<> createPublic(QString name);
    void goToMembersStep(const QString &name);

Q_SIGNALS:
    void formChanged();
    void creatingChanged();
    // The creation succeeded: the page closes.
    void finished();
    // Push the members-and-tags step with these; when it closes with true, this page closes too.
    void membersStepRequested(const QString &name, const QString &spaceId, bool voice);

private:
    bool validate(const QString &name);
    std::optional<QString> targetSpace() const;
    void setError(const QString &error);

    ConversationsProvider &m_conversations;
    std::function<std::optional<QString>()> m_currentSpaceId;
    std::function<std::optional<QString>()> m_currentUserId;
    bool m_voice = false;
    QString m_spaceId;
    bool m_public = true;
    bool m_busy = false;
    QString m_error;
    QString m_nameError;
};

} // namespace vintorra
