#pragma once

#include "presentation/widgets/spaces/space_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class CrossSpaceActivityProvider;
class Navigator;
class NotificationSpaceMute;
class SpaceMuteState;
class SpaceTagsProvider;
class SpacesProvider;

// What the space selector shows and does, from the space list, the activity summaries and the
// mute state. The view only draws it; every choice goes through `activate`. Each group of
// properties has its own signal, so a space added to the list or new activity counts re-evaluate
// only the header bindings that read them (the rows follow through `model`).
class SpaceSelectorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *spaces READ spaces WRITE setSpaces NOTIFY sourcesChanged)
    Q_PROPERTY(QObject *activity READ activity WRITE setActivity NOTIFY sourcesChanged)
    Q_PROPERTY(QObject *mute READ mute WRITE setMute NOTIFY sourcesChanged)
    // Where the current space's pages open; an entry whose page is not registered there is not
    // offered, and neither is muting without a mute state: the menu holds no dead entries.
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY sourcesChanged)
    Q_PROPERTY(vintorra::SpaceListModel *model READ model CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(vintorra::Space current READ current NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY currentChanged)
    Q_PROPERTY(bool currentMuted READ currentMuted NOTIFY currentChanged)
    Q_PROPERTY(QDateTime currentMutedUntil READ currentMutedUntil NOTIFY currentChanged)
    Q_PROPERTY(QString otherMentionsText READ otherMentionsText NOTIFY otherMentionsChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)
    Q_PROPERTY(QVariantList muteDurations READ muteDurations CONSTANT)
    Q_PROPERTY(bool offersSettings READ offersSettings NOTIFY currentChanged)
    Q_PROPERTY(bool offersTags READ offersTags NOTIFY currentChanged)
    Q_PROPERTY(bool offersIntegrations READ offersIntegrations NOTIFY currentChanged)
    Q_PROPERTY(bool offersMute READ offersMute NOTIFY currentChanged)
    Q_PROPERTY(bool offersSoundboard READ offersSoundboard NOTIFY currentChanged)

public:
    // The pages the current space's entries open (the view pushes them under these names).
    static constexpr const char *kSettingsPage = "EditSpaceScreen";
    static constexpr const char *kTagsPage = "SpaceMembersScreen";
    static constexpr const char *kIntegrationsPage = "IntegrationsScreen";
    static constexpr const char *kSoundboardPage = "SoundboardManagementScreen";

    explicit SpaceSelectorViewModel(QObject *parent = nullptr);

    QObject *spaces() const;
    QObject *activity() const;
    QObject *mute() const;
    void setSpaces(QObject *spaces);
    void setActivity(QObject *activity);
    void setMute(QObject *mute);
    QObject *navigator() const;
    void setNavigator(QObject *navigator);
    SpaceListModel *model() { return &m_model; }

    bool isEmpty() const;
    bool hasCurrent() const;
    Space current() const;
    QString currentName() const;
    QString tooltip() const;
    bool currentMuted() const;
    QDateTime currentMutedUntil() const;
    QString otherMentionsText() const;
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);
    static QVariantList muteDurations();
    bool offersSettings() const { return hasCurrent() && hasPage(kSettingsPage); }
    bool offersTags() const { return hasCurrent() && hasPage(kTagsPage); }
    bool offersIntegrations() const { return hasCurrent() && hasPage(kIntegrationsPage); }
    bool offersMute() const;
    // Only to those who may manage the current space's sounds.
    bool offersSoundboard() const;

    // A menu entry was chosen: a space id, or one of "__create_space__", "__settings__", "__tags__",
    // "__integrations__", "__soundboard__", "__mute__", "__unmute__". Closes the menu first; an entry not offered
    // does nothing.
    Q_INVOKABLE void activate(const QString &value);
    // The mute dialog's choice, in seconds (0: until unmuted).
    Q_INVOKABLE void muteCurrent(qint64 seconds);

Q_SIGNALS:
    void sourcesChanged();
    void isEmptyChanged();
    // The current space, its name and its mute state.
    void currentChanged();
    void otherMentionsChanged();
    void menuOpenChanged();
    void createSpaceRequested();
    void settingsRequested(const vintorra::Space &space);
    void tagsRequested(const QString &spaceId);
    void integrationsRequested(const QString &spaceId);
    void soundboardRequested(const QString &spaceId);
    void muteDialogRequested();

private:
    void rewire();
    void onListChanged();
    void onSelectionChanged();
    bool hasPage(const char *name) const;

    QPointer<SpacesProvider> m_spaces;
    QPointer<CrossSpaceActivityProvider> m_activity;
    QPointer<SpaceMuteState> m_mute;
    NotificationSpaceMute *m_notificationMute = nullptr;  // the default, made once
    QPointer<Navigator> m_navigator;
    QPointer<SpaceTagsProvider> m_tags;  // the current user's permissions in the current space
    SpaceListModel m_model;
    bool m_menuOpen = false;
    bool m_wasEmpty = true;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vintorra
