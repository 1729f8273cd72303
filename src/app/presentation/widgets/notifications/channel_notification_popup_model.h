#pragma once

#include "presentation/providers/notifications/notification_provider.h"

#include "domain/entities/notification_level.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {


// The notification popup of one conversation: its own level (or the space's), whether mentions
// still notify while it is muted, and its mute with a duration. The user edits a copy; "Готово"
// sends only what the user changed: an untouched mute switch leaves the mute as it is (a timed mute
// stays timed), and renewing an existing mute takes choosing a duration.
class ChannelNotificationPopupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY loadedChanged)
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY loadedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadedChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY savingChanged)
    // -1: follow the space; otherwise a NotificationLevel.
    Q_PROPERTY(int selectedLevel READ selectedLevel WRITE setSelectedLevel NOTIFY editChanged)
    Q_PROPERTY(QString spaceLevelText READ spaceLevelText NOTIFY loadedChanged)
    Q_PROPERTY(bool mentionsAlwaysNotify MEMBER m_mentionsAlwaysNotify NOTIFY editChanged)
    Q_PROPERTY(bool muteSelected MEMBER m_muteSelected NOTIFY editChanged)
    Q_PROPERTY(int muteSeconds READ muteSeconds NOTIFY editChanged)
    Q_PROPERTY(QVariantList muteDurations READ muteDurations CONSTANT)
public:
    explicit ChannelNotificationPopupModel(QObject *parent = nullptr);
    void setProvider(NotificationProvider *provider) { m_provider = provider; }

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    int selectedLevel() const { return m_selectedLevel ? static_cast<int>(*m_selectedLevel) : -1; }
    void setSelectedLevel(int level);
    QString spaceLevelText() const;
    int muteSeconds() const { return static_cast<int>(m_muteSeconds); }
    static QVariantList muteDurations();
    static QString levelLabel(NotificationLevel level);

    // Starts loading the conversation's settings; the popup shows a progress indicator until then.
    QCoro::Task<> load();
    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void chooseMuteSeconds(int seconds);
    // Sends what changed, then asks to close. Pressed again while saving: nothing.
    QCoro::Task<> done();
    Q_INVOKABLE void startDone();

Q_SIGNALS:
    void loadedChanged();
    void savingChanged();
    void editChanged();
    void closeRequested();

private:
    QPointer<NotificationProvider> m_provider;
    QString m_conversationId;
    QString m_spaceId;
    bool m_loading = true;
    bool m_saving = false;
    NotificationLevel m_effectiveLevel = NotificationLevel::allMessages;
    std::optional<NotificationLevel> m_loadedLevel;
    std::optional<NotificationLevel> m_selectedLevel;
    bool m_loadedMentionsAlwaysNotify = true;
    bool m_mentionsAlwaysNotify = true;
    bool m_loadedMuted = false;
    bool m_muteSelected = false;
    qint64 m_muteSeconds = 0;
    bool m_durationChosen = false;
};

} // namespace vintorra
