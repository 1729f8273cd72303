/*
 * Turns the space list, activity, mute state and permissions into the selector's header and menu,
 * and turns menu choices into signals or calls on those holders. Each source setter stores a
 * guarded pointer and ends in `rewire`, which renews the connections, hands the sources to the row
 * model and announces everything anew. Afterwards holder signals reach only the group of
 * properties they affect. Choices come in through `activate`, which either changes a holder itself
 * or emits a request for the view to carry out.
 */
#include "presentation/widgets/spaces/space_selector_view_model.h"


#include "presentation/navigation/navigator.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/utils/registered.h"
#include "presentation/utils/mute_durations.h"
#include "presentation/widgets/spaces/notification_space_mute.h"
#include "presentation/widgets/spaces/space_mute_state.h"

#include <QVariantMap>

namespace vintorra {

// The tags holder has no setter and is taken from the registry once. `setMute` with null picks the
// default mute state and also does the first `rewire`, so permissions are followed even before any
// source is set.
SpaceSelectorViewModel::SpaceSelectorViewModel(QObject *parent) : QObject(parent), m_tags(registeredOrNull<SpaceTagsProvider>()) {
    setMute(nullptr);
}

QObject *SpaceSelectorViewModel::spaces() const { return m_spaces; }
QObject *SpaceSelectorViewModel::activity() const { return m_activity; }
QObject *SpaceSelectorViewModel::mute() const { return m_mute; }

// An object of another type casts to null and so detaches the source, just as passing null does.
void SpaceSelectorViewModel::setSpaces(QObject *spaces) {
    m_spaces = qobject_cast<SpacesProvider *>(spaces);
    rewire();
}

void SpaceSelectorViewModel::setActivity(QObject *activity) {
    m_activity = qobject_cast<CrossSpaceActivityProvider *>(activity);
    rewire();
}

void SpaceSelectorViewModel::setMute(QObject *mute) {
    m_mute = qobject_cast<SpaceMuteState *>(mute);
    // Without one given, the notification settings' mute, when this client has them.
    if (!m_mute) {
        // Created at most once and owned by this object. Its availability is asked on every call,
        // so passing null again later can still bring it into use.
        if (!m_notificationMute) m_notificationMute = new NotificationSpaceMute(this);
        if (m_notificationMute->available()) m_mute = m_notificationMute;
    }
    rewire();
}

QObject *SpaceSelectorViewModel::navigator() const { return m_navigator; }

// The `offers…` properties depend on the registered pages; `rewire` emits `currentChanged`, which
// makes the menu read them again.
void SpaceSelectorViewModel::setNavigator(QObject *navigator) {
    m_navigator = qobject_cast<Navigator *>(navigator);
    rewire();
}

bool SpaceSelectorViewModel::offersMute() const { return hasCurrent() && m_mute; }

bool SpaceSelectorViewModel::offersSoundboard() const {
    // `hasCurrent` has to come first: it guarantees the holder and the selected space that the
    // next line dereferences.
    if (!hasCurrent() || !hasPage(kSoundboardPage) || !m_tags) return false;
    // The permissions belong to the space the tags holder is on. If it is still on space A when B
    // is selected, the entry stays hidden instead of following A's rights.
    return m_tags->spaceId() == m_spaces->selectedSpace()->spaceId && m_tags->permissions().canManageSoundboard();
}

// Without a navigator no page counts as registered, so the entries that open pages are not
// offered.
bool SpaceSelectorViewModel::hasPage(const char *name) const {
    return m_navigator && m_navigator->hasPage(QString::fromLatin1(name));
}

// Runs once from the constructor and again for each source that is set, so it must be repeatable:
// old connections go first, or a slot would run twice per signal.
void SpaceSelectorViewModel::rewire() {
    // A connection whose sender is already gone is simply ignored by `disconnect`.
    for (const auto &connection : std::as_const(m_connections)) disconnect(connection);
    m_connections.clear();
    if (m_spaces) {
        m_connections.append(
            connect(m_spaces, &SpacesProvider::spacesChanged, this, &SpaceSelectorViewModel::onListChanged));
        m_connections.append(
            connect(m_spaces, &SpacesProvider::selectedSpaceChanged, this, &SpaceSelectorViewModel::onSelectionChanged));
    }
    if (m_activity)
        m_connections.append(
            connect(m_activity, &CrossSpaceActivityProvider::changed, this, &SpaceSelectorViewModel::otherMentionsChanged));
    if (m_mute)
        m_connections.append(connect(m_mute, &SpaceMuteState::changed, this, &SpaceSelectorViewModel::currentChanged));
    // Permissions decide on the soundboard entry, whose property notifies through
    // `currentChanged`.
    if (m_tags)
        m_connections.append(
            connect(m_tags, &SpaceTagsProvider::permissionsChanged, this, &SpaceSelectorViewModel::currentChanged));
    // The model and m_wasEmpty are updated before the signals, so bindings that react to them
    // already see the new rows and state.
    m_model.setSources(m_spaces, m_activity, m_mute);
    m_wasEmpty = isEmpty();
    Q_EMIT sourcesChanged();
    Q_EMIT isEmptyChanged();
    Q_EMIT currentChanged();
    Q_EMIT otherMentionsChanged();
}

// The list signals every kind of change, but the header only cares about the step between empty
// and not empty. Going from 3 spaces to 4 emits nothing; going from 1 to 0 does.
void SpaceSelectorViewModel::onListChanged() {
    if (isEmpty() == m_wasEmpty) return;
    m_wasEmpty = isEmpty();
    Q_EMIT isEmptyChanged();
}

void SpaceSelectorViewModel::onSelectionChanged() {
    Q_EMIT currentChanged();
    // The count leaves out the current space.
    Q_EMIT otherMentionsChanged();
}

bool SpaceSelectorViewModel::isEmpty() const { return !m_spaces || m_spaces->spaces().isEmpty(); }

bool SpaceSelectorViewModel::hasCurrent() const { return m_spaces && m_spaces->hasSelectedSpace(); }

Space SpaceSelectorViewModel::current() const { return m_spaces ? m_spaces->selectedSpaceValue() : Space{}; }

// Shows a prompt to choose a space when none is selected, while the tooltip stays empty then.
QString SpaceSelectorViewModel::currentName() const {
    return hasCurrent() ? m_spaces->selectedSpace()->name : QStringLiteral("Выберите пространство");
}

QString SpaceSelectorViewModel::tooltip() const { return hasCurrent() ? m_spaces->selectedSpace()->name : QString(); }

bool SpaceSelectorViewModel::currentMuted() const { return hasCurrent() && m_mute && m_mute->isMuted(m_spaces->selectedSpaceId()); }

// An invalid date means either not muted or muted without end; `currentMuted` tells the two apart.
// Its check also ensures that both pointers used below are set.
QDateTime SpaceSelectorViewModel::currentMutedUntil() const {
    if (!currentMuted()) return {};
    return m_mute->mutedUntil(m_spaces->selectedSpaceId()).value_or(QDateTime());
}

QString SpaceSelectorViewModel::otherMentionsText() const {
    if (!m_activity) return {};
    // With no space selected the holder gets no id at all rather than an empty one.
    const std::optional<QString> current = hasCurrent() ? std::optional(m_spaces->selectedSpaceId()) : std::nullopt;
    return SpaceBadges::otherMentionsLabel(m_activity->otherSpacesMentionCount(current));
}

void SpaceSelectorViewModel::setMenuOpen(bool open) {
    if (m_menuOpen == open) return;
    m_menuOpen = open;
    Q_EMIT menuOpenChanged();
}

QVariantList SpaceSelectorViewModel::muteDurations() { return mutedurations::options(); }

void SpaceSelectorViewModel::activate(const QString &value) {
    setMenuOpen(false);
    // Handled before the reserved entries because creating a space must also work when none is
    // selected.
    if (value == QLatin1StringView("__create_space__")) {
        Q_EMIT createSpaceRequested();
        return;
    }
    // Keeps these words from reaching `selectSpace` as if they were ids. A new menu entry has to
    // be added both here and in the chain below.
    const bool reserved = value == QLatin1StringView("__settings__") || value == QLatin1StringView("__tags__") ||
                          value == QLatin1StringView("__integrations__") || value == QLatin1StringView("__soundboard__") ||
                          value == QLatin1StringView("__mute__") ||
                          value == QLatin1StringView("__unmute__");
    if (reserved) {
        if (!hasCurrent()) return;
        // A copy, because a receiver of the signals below may change the selection while the space
        // is still in use.
        const Space space = *m_spaces->selectedSpace();
        if (value == QLatin1StringView("__settings__")) {
            // Asked again at the moment of choice, as the page or the selection may have changed
            // since the menu was drawn.
            if (offersSettings()) Q_EMIT settingsRequested(space);
        } else if (value == QLatin1StringView("__tags__")) {
            if (offersTags()) Q_EMIT tagsRequested(space.spaceId);
        } else if (value == QLatin1StringView("__integrations__")) {
            if (offersIntegrations()) Q_EMIT integrationsRequested(space.spaceId);
        } else if (value == QLatin1StringView("__soundboard__")) {
            if (offersSoundboard()) Q_EMIT soundboardRequested(space.spaceId);
        } else if (value == QLatin1StringView("__mute__")) {
            // Only asks for the dialog; the chosen duration comes back through `muteCurrent`.
            if (offersMute()) Q_EMIT muteDialogRequested();
        } else if (m_mute) {
            // Reached by "__unmute__" as the only word left. A reserved word without its own
            // branch above would also end up here and unmute the space.
            m_mute->unmuteSpace(space.spaceId);
        }
        return;
    }
    // Anything else is taken as a space id. The header is not touched here; it follows when the
    // holder emits `selectedSpaceChanged`.
    if (m_spaces) m_spaces->selectSpace(value);
}

// Applies to the space selected at the time of the call, not the one selected when the dialog
// opened. The new state reaches the header through the mute state's `changed`.
void SpaceSelectorViewModel::muteCurrent(qint64 seconds) {
    if (!hasCurrent() || !m_mute) return;
    m_mute->muteSpace(m_spaces->selectedSpaceId(), seconds);
}

} // namespace vintorra
