#pragma once

#include "domain/entities/moderation_action.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

namespace vintorra {

class RtcProvider;
class SnackBarService;

namespace moderationmenu {

// One row of the menu as shown: its text and whether it can be pressed.
struct Row {
    QString text;
    bool enabled = false;
    bool operator==(const Row &other) const = default;
};
struct Rows {
    Row microphone;
    Row camera;
    Row screen;
    Row remove;
    bool operator==(const Rows &other) const = default;
};
// The media states are the participant's; every row is off while an action runs.
Rows rowsFor(bool isMicMuted, bool isCameraOff, bool isScreenSharing, bool busy);

// The notice after a mute went through, e.g. "Микрофон Боб отключён".
QString appliedNotice(ModerationAction action, const QString &name);
// The notice after a mute failed, from the failure's written form ("PermissionException: … (code: PERMISSION_DENIED)").
QString failureNotice(const QString &failure);
// The question before a removal; a guest is told re-entry is blocked.
QString removalQuestion(const QString &name, bool isGuest);
QString removedNotice(const QString &name);
QString removalFailureNotice(const QString &failure);

} // namespace moderationmenu

// The moderation menu of one participant: mute the microphone, stop the camera or the screen
// share, or remove them after a confirmation. One action at a time (`busy`), the removal guarded by
// its own flag (`removing`). The outcome is a 3 s notice on the window's snack bar; a success asks
// the surrounding sheet to close, and a removal, whatever its outcome, closes its confirmation.
class ParticipantModerationMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayName MEMBER m_displayName NOTIFY changed)
    Q_PROPERTY(QString userId MEMBER m_userId NOTIFY changed)
    Q_PROPERTY(bool isGuest MEMBER m_isGuest NOTIFY changed)
    Q_PROPERTY(bool isMicMuted MEMBER m_isMicMuted NOTIFY changed)
    Q_PROPERTY(bool isCameraOff MEMBER m_isCameraOff NOTIFY changed)
    Q_PROPERTY(bool isScreenSharing MEMBER m_isScreenSharing NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool removing READ removing NOTIFY changed)
    Q_PROPERTY(QString microphoneText READ microphoneText NOTIFY changed)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled NOTIFY changed)
    Q_PROPERTY(QString cameraText READ cameraText NOTIFY changed)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY changed)
    Q_PROPERTY(QString screenText READ screenText NOTIFY changed)
    Q_PROPERTY(bool screenEnabled READ screenEnabled NOTIFY changed)
    Q_PROPERTY(bool removeEnabled READ removeEnabled NOTIFY changed)
    Q_PROPERTY(QString removalQuestion READ removalQuestion NOTIFY changed)

public:
    explicit ParticipantModerationMenuModel(QObject *parent = nullptr);
    ParticipantModerationMenuModel(RtcProvider *provider, SnackBarService *notices, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    bool removing() const { return m_removing; }
    moderationmenu::Rows rows() const;
    QString microphoneText() const { return rows().microphone.text; }
    bool microphoneEnabled() const { return rows().microphone.enabled; }
    QString cameraText() const { return rows().camera.text; }
    bool cameraEnabled() const { return rows().camera.enabled; }
    QString screenText() const { return rows().screen.text; }
    bool screenEnabled() const { return rows().screen.enabled; }
    bool removeEnabled() const { return rows().remove.enabled; }
    QString removalQuestion() const { return moderationmenu::removalQuestion(m_displayName, m_isGuest); }

    Q_INVOKABLE void muteMicrophone() { mute(ModerationAction::muteAudio); }
    Q_INVOKABLE void muteCamera() { mute(ModerationAction::muteVideo); }
    Q_INVOKABLE void stopScreen() { mute(ModerationAction::muteScreen); }
    // The confirmation's "Удалить".
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void changed();
    // A mute went through: the participant sheet around the menu closes.
    void applied();
    // A removal ended, well or not: the confirmation closes, and the participant sheet too.
    void removalEnded();

private:
    void mute(ModerationAction action);
    void notify(const QString &text);

    QPointer<RtcProvider> m_provider;
    QPointer<SnackBarService> m_notices;
    QString m_displayName;
    QString m_userId;
    bool m_isGuest = false;
    bool m_isMicMuted = false;
    bool m_isCameraOff = true;
    bool m_isScreenSharing = false;
    bool m_busy = false;
    bool m_removing = false;
};

} // namespace vintorra
