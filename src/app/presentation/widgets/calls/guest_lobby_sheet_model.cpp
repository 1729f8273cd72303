/*
 * Presents the guests waiting for a room and passes the host's decisions on to the lobby provider.
 * Every provider change rebuilds the rows and then emits changed(); the actions themselves alter
 * no row here, so their effect shows once the provider reports it. The room id must be set before
 * open() and the admit and reject calls, which send the id held at that moment.
 */
#include "presentation/widgets/calls/guest_lobby_sheet_model.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "presentation/providers/calls/guest_lobby_provider.h"
#include "presentation/utils/registered.h"
#include "presentation/widgets/calls/guest_sheet_texts.h"

namespace vintorra {

GuestLobbySheetModel::GuestLobbySheetModel(QObject *parent)
    : GuestLobbySheetModel(registeredOrNull<GuestLobbyProvider>(), registeredOrNull<Clock>(), parent) {}

// The lobby is tracked by a QPointer, but the clock is a plain pointer and has to outlive this
// model. The role names match the keys filled in rebuildRows().
GuestLobbySheetModel::GuestLobbySheetModel(GuestLobbyProvider *lobby, Clock *clock, QObject *parent)
    : QObject(parent),
      m_lobby(lobby),
      m_clock(clock),
      m_rows({"guestId", "name", "initials", "subtitle", "admitting", "rejecting"}) {
    if (lobby) {
        connect(lobby, &GuestLobbyProvider::changed, this, [this] {
            rebuildRows();
            Q_EMIT changed();
        });
    }
    // Shows guests the provider already holds, without waiting for its next signal.
    rebuildRows();
}

void GuestLobbySheetModel::setRoomId(const QString &roomId) {
    if (m_roomId == roomId) return;
    m_roomId = roomId;
    Q_EMIT changed();
}

// The count comes from the provider rather than from the rows; title and visibility flags all go
// through it, and no provider counts as 0.
int GuestLobbySheetModel::waiting() const { return m_lobby ? m_lobby->waitingCount() : 0; }

QString GuestLobbySheetModel::title() const {
    const QString title = QStringLiteral("Ожидающие гости");
    // Three guests give "Ожидающие гости (3)"; with none the bare title is used instead of "(0)".
    return waiting() > 0 ? title + QStringLiteral(" (") + QString::number(waiting()) + QLatin1Char(')') : title;
}

bool GuestLobbySheetModel::isLoading() const { return m_lobby && m_lobby->isLoading(); }
QString GuestLobbySheetModel::error() const { return m_lobby ? m_lobby->errorText() : QString(); }
// The empty state needs all three conditions, so it neither flashes during a load nor hides an
// error behind "nobody waits".
bool GuestLobbySheetModel::showEmpty() const { return !isLoading() && waiting() == 0 && error().isEmpty(); }
// For a single guest the row's own admit is enough, so this starts at two.
bool GuestLobbySheetModel::showAdmitAll() const { return !isLoading() && waiting() > 1; }
bool GuestLobbySheetModel::isAnyAdmitting() const { return m_lobby && m_lobby->isAnyAdmitting(); }

void GuestLobbySheetModel::rebuildRows() {
    QList<VariantRow> rows;
    if (m_lobby) {
        // One reading of the time serves all rows. Without a clock it is an invalid QDateTime, for
        // which secsTo() gives 0, so each guest reads "только что".
        const QDateTime now = m_clock ? m_clock->now() : QDateTime();
        for (const WaitingGuest &guest : m_lobby->waitingGuests()) {
            QString subtitle = guestWaitTimeText(guest.requestedAt, now);
            // A guest who asked 300 seconds ago through a link labelled "Demo" gets "5 мин назад ·
            // Demo"; a missing or empty label adds no separator.
            if (guest.inviteLabel && !guest.inviteLabel->isEmpty()) subtitle += QStringLiteral(" · ") + *guest.inviteLabel;
            rows.append(VariantRow{guest.guestId,
                                   {{"guestId", guest.guestId},
                                    {"name", guest.displayName},
                                    {"initials", guestInitials(guest.displayName)},
                                    {"subtitle", subtitle},
                                    {"admitting", m_lobby->admittingIds().contains(guest.guestId)},
                                    {"rejecting", m_lobby->rejectingIds().contains(guest.guestId)}}});
        }
    }
    m_rows.setRows(std::move(rows));
}

void GuestLobbySheetModel::open() {
    // Needs both a provider and a room id; otherwise the call does nothing.
    if (m_lobby && !m_roomId.isEmpty()) spawn(m_lobby->loadWaitingGuests(m_roomId), "guest lobby load");
}

void GuestLobbySheetModel::admit(const QString &guestId) {
    // The task isn't awaited; progress comes back through the provider's admittingIds(), which
    // rebuildRows() turns into the row's "admitting" flag.
    if (m_lobby) spawn(m_lobby->admitGuest(m_roomId, guestId), "guest admit");
}

void GuestLobbySheetModel::reject(const QString &guestId) {
    if (m_lobby) spawn(m_lobby->rejectGuest(m_roomId, guestId), "guest reject");
}

void GuestLobbySheetModel::admitAll() {
    if (m_lobby) spawn(m_lobby->admitAll(m_roomId), "guest admit all");
}

} // namespace vintorra
