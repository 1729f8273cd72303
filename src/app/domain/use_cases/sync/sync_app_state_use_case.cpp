/*
 * Brings cached state up to date after a connection comes back or a sequence gap is seen. Bus
 * events lead to startCatchUp, which lets one run go at a time and folds further requests into a
 * single follow-up. A run loads the spaces, pages through changed conversations from each space's
 * watermark, falls back to a full resync where that fails, then reads direct chats and threads and
 * finally asks for messages. The results go out as bus events. A generation number, raised by each
 * run and by a sign-out, stops an outdated run at its next check.
 */
#include "domain/use_cases/sync/sync_app_state_use_case.h"

#include "core/config/api_config.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/events/space_events.h"
#include "core/logging/logger_interface.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/random_source.h"
#include "core/utils/task.h"
#include "domain/use_cases/sync/sync_state_manager.h"

#include <QPointer>

namespace vintorra {

namespace {

const QString kTag = QStringLiteral("SyncAppStateUseCase: ");

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

SyncAppStateUseCase::SyncAppStateUseCase(CatchUpSources sources, SyncStateManager &syncState, EventBus &bus,
                                         const ApiConfig &config, const LoggerInterface &logger, Clock &clock,
                                         Random &random, QObject *parent)
    : QObject(parent),
      m_sources(std::move(sources)),
      m_syncState(syncState),
      m_bus(bus),
      m_config(config),
      m_logger(logger),
      m_clock(clock),
      m_random(random) {
    m_connectedSub =
        bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &e) { handleConnection(e); });
    // A gap means events were missed on a live connection, so the catch-up skips the random wait
    // that reconnects go through.
    m_gapSub = bus.on<SeqGapDetectedEvent>(this, [this](const SeqGapDetectedEvent &) {
        m_logger.logInfo(kTag + QStringLiteral("Seq gap detected → incremental sync (no jitter)"));
        startCatchUp(true);
    });
    // Only the queued follow-up is dropped. m_generation stays as it is, so a run in progress
    // isn't superseded.
    m_notNeededSub = bus.on<SyncNotNeededEvent>(this, [this](const SyncNotNeededEvent &) {
        if (!m_running && !m_followUpQueued) return;
        m_logger.logInfo(kTag + QStringLiteral("sync.status{needed:false} — dropping any queued follow-up sync. "
                                               "In-flight sync (if any) will complete normally."));
        m_followUpQueued = false;
        m_followUpSkipJitter = false;
    });
    // Gives a space its first watermark once its conversations are loaded. An existing watermark
    // is left alone, since moving it forward here could skip changes not yet fetched.
    m_conversationsLoadedSub = bus.on<ConversationsLoadedEvent>(this, [this](const ConversationsLoadedEvent &e) {
        if (m_syncState.hasSyncState(e.spaceId)) return;
        m_syncState.setLastSyncedAt(e.spaceId, fallbackWatermark());
        m_logger.logDebug(kTag + QStringLiteral("Initialized sync state for space ") + e.spaceId);
    });
}

// Dates the watermark a little in the past, so changes made around the time of a load are asked
// for again instead of lost.
QDateTime SyncAppStateUseCase::fallbackWatermark() const {
    return m_clock.now().addMSecs(-kWatermarkSafetyMargin.count());
}

QString SyncAppStateUseCase::tag(quint64 generation) const {
    return kTag + QStringLiteral("gen=%1 ").arg(generation);
}

// A first connection loads just the space list. A reconnect runs a catch-up unless the outage is
// known to have been shorter than the configured minimum.
void SyncAppStateUseCase::handleConnection(const WebSocketConnectedEvent &event) {
    if (!event.isReconnected) {
        m_logger.logInfo(kTag + QStringLiteral("Initial connection. Loading spaces only."));
        // The lambda takes this as a parameter instead of capturing it: parameters are copied into
        // the coroutine frame, whereas captures would go away with the temporary lambda at the
        // first suspension.
        spawn([](SyncAppStateUseCase *self) -> QCoro::Task<> { co_await self->execute(); }(this),
              "SyncAppStateUseCase initial load");
        return;
    }
    // Without a duration the outage can't be judged short, so it is treated as one worth syncing.
    if (!event.disconnectDuration) {
        m_logger.logInfo(kTag + QStringLiteral("Disconnect duration unknown. Performing incremental sync."));
        startCatchUp(false);
        return;
    }
    const qint64 seconds = wholeSeconds(*event.disconnectDuration);
    // Compares the exact durations; whole seconds serve only the log. With a minimum of 30 s, an
    // outage of 29.9 s is skipped and one of exactly 30 s is synced.
    if (*event.disconnectDuration < m_config.syncMinDisconnectDuration) {
        m_logger.logDebug(kTag + QStringLiteral("Disconnect duration %1s < %2s. Skipping sync.")
                                     .arg(seconds)
                                     .arg(wholeSeconds(m_config.syncMinDisconnectDuration)));
        return;
    }
    m_logger.logInfo(kTag + QStringLiteral("Disconnect duration %1s. Performing incremental sync.").arg(seconds));
    startCatchUp(false);
}

// Loads and publishes the space list only, without touching watermarks or the catch-up state. A
// failed load is returned with its own error, while an exception becomes an UnknownApiException.
QCoro::Task<Result<void>> SyncAppStateUseCase::execute() {
    m_logger.logDebug(kTag + QStringLiteral("Executing sync (fullSync: true, spacesOnly: true)"));
    // The object may be destroyed while the load is awaited; the QPointer then turns null, so it
    // must be tested before any member is used.
    QPointer<SyncAppStateUseCase> self(this);
    const quint64 signOuts = m_signOuts;
    try {
        const auto spaces = co_await m_sources.loadSpaces();
        if (spaces.isFailure()) co_return Result<void>::failure(spaces.errorPtr());
        // The list of a user who has signed out meanwhile is nobody's any more.
        if (!self || signOuts != m_signOuts) co_return Result<void>::success();
        m_bus.emit(SpacesLoadedEvent(spaces.value()));
        m_logger.logDebug(kTag + QStringLiteral("spacesOnly mode, skipping conversations sync"));
        co_return Result<void>::success();
    } catch (...) {
        const QString error = currentErrorText(std::current_exception());
        m_logger.logErrorMessage(kTag + QStringLiteral("Error during sync: ") + error);
        co_return Result<void>::failure(UnknownApiException(QStringLiteral("Sync failed: ") + error));
    }
}

// Each counter stops a different piece of work: m_signOuts makes a pending execute drop its list,
// and m_generation makes a catch-up stop. m_running isn't cleared here, because the run does that
// itself when it ends; until then new requests are queued.
QCoro::Task<> SyncAppStateUseCase::resetForSignOut() {
    ++m_signOuts;
    ++m_generation;
    m_followUpQueued = false;
    m_followUpSkipJitter = false;
    co_return;
}

// However many requests arrive during a run, they become one follow-up. If any of them asked to
// skip the wait, the follow-up skips it: a reconnect (false) followed by a gap (true) gives true.
void SyncAppStateUseCase::startCatchUp(bool skipJitter) {
    if (m_running) {
        m_followUpQueued = true;
        m_followUpSkipJitter = m_followUpSkipJitter || skipJitter;
        m_logger.logInfo(kTag + QStringLiteral("Sync already in flight — queueing follow-up (skipJitter=%1)")
                                    .arg(flag(m_followUpSkipJitter)));
        return;
    }
    spawn(runCatchUp(skipJitter), "SyncAppStateUseCase catch-up");
}

QCoro::Task<> SyncAppStateUseCase::runCatchUp(bool skipJitter) {
    // Set before the first suspension, so a request arriving while this run waits is queued and
    // doesn't start a second one.
    m_running = true;
    const quint64 generation = ++m_generation;
    m_logger.logInfo(kTag + QStringLiteral("Sync gen=%1 started (skipJitter=%2)").arg(generation).arg(flag(skipJitter)));
    QPointer<SyncAppStateUseCase> self(this);
    std::exception_ptr failure;
    try {
        co_await runBody(generation, skipJitter);
    } catch (...) {
        // Held back instead of leaving at once, so that the flags below are reset even after an
        // error; otherwise m_running would stay true and block later catch-ups.
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Reads and clears the queued request in one step, so that requests made from here on count
    // afresh.
    const bool followUp = std::exchange(m_followUpQueued, false);
    const bool followUpSkipsJitter = std::exchange(m_followUpSkipJitter, false);
    m_running = false;
    if (followUp) {
        // A separate step, after this run has returned.
        QMetaObject::invokeMethod(
            this, [this, followUpSkipsJitter] { startCatchUp(followUpSkipsJitter); }, Qt::QueuedConnection);
    }
    if (failure) std::rethrow_exception(failure);
}

// Does the work of one run in a fixed order: spaces, optional wait, conversations, direct chats,
// threads, messages. Every return from an await is followed by a check that the object still
// exists and the run is still current.
QCoro::Task<> SyncAppStateUseCase::runBody(quint64 g, bool skipJitter) {
    QPointer<SyncAppStateUseCase> self(this);
    const QString t = tag(g);
    // The null test must come first, since m_generation and m_logger belong to the object. Call
    // this after each await, before using members or emitting.
    auto superseded = [&]() {
        if (!self) return true;
        if (g == m_generation) return false;
        m_logger.logDebug(t + QStringLiteral("superseded by gen=%1, stopping").arg(m_generation));
        return true;
    };
    try {
        const auto spaces = co_await m_sources.loadSpaces();
        if (superseded()) co_return;
        if (spaces.isFailure()) {
            // Without a space list there is nothing to walk through, so the run ends here with all
            // watermarks unchanged.
            m_logger.logErrorMessage(kTag + QStringLiteral("Failed to load spaces: ") + spaces.error().toString());
        } else {
            const QList<Space> spaceList = spaces.value();
            m_logger.logInfo(t + QStringLiteral("spaces loaded: %1").arg(spaceList.size()));
            m_bus.emit(SpacesLoadedEvent(spaceList));

            // The wait comes after the space list is published, so the list isn't held up. It
            // spreads out the heavier requests of clients that reconnect at the same time.
            if (!skipJitter) {
                co_await m_clock.delay(Millis(m_random.nextInt(m_config.syncMaxJitter.count())));
                if (superseded()) co_return;
            }

            // Open message lists ask for what arrived since the watermark as it was before this
            // catch-up moved it; after the catch-up it would already lie past the outage.
            const QHash<QString, QDateTime> messagesSince = m_syncState.snapshot();
            // Spaces for which fullResync was tried, whether or not it succeeded. It already reads
            // direct chats, so the later direct chat pass leaves these spaces out.
            QSet<QString> fullyResynced;

            for (const Space &space : spaceList) {
                const QString id = space.spaceId;
                const auto watermark = m_syncState.getLastSyncedAt(id);
                // With no watermark there is no point to ask for changes from, so the whole lists
                // are loaded instead.
                if (!watermark) {
                    m_logger.logDebug(kTag + QStringLiteral("No sync state for space %1. Full resync.").arg(id));
                    co_await fullResync(g, id);
                    if (superseded()) co_return;
                    fullyResynced.insert(id);
                    continue;
                }
                // The first page asks from the stored watermark in UTC with milliseconds; later
                // pages use the service's own timestamp text unchanged.
                QString since = watermark->toUTC().toString(Qt::ISODateWithMs);
                bool spaceDone = false;
                // Counted across all pages of this space and not reset by a successful one.
                int rateLimitWaits = 0;
                qint64 pages = 0;
                // Only successful pages count towards syncMaxPages, so waiting out a rate limit
                // doesn't use up the allowance.
                while (!spaceDone && pages < m_config.syncMaxPages) {
                    const auto page = co_await m_sources.syncConversations(id, since);
                    if (superseded()) co_return;
                    if (page.isSuccess()) {
                        ++pages;
                        const ConversationSyncResult &r = page.value();
                        m_logger.logInfo(t + QStringLiteral("conversation.sync done for %1: %2 changed, fullResync=false, hasMore=%3")
                                                 .arg(id)
                                                 .arg(r.conversations.size())
                                                 .arg(flag(r.hasMore)));
                        // Carries the changed conversations together with the set of all
                        // conversation ids the service reported for the space.
                        m_bus.emit(ConversationsSyncedEvent(id, r.conversations,
                                                            QSet<QString>(r.allConversationIds.cbegin(),
                                                                          r.allConversationIds.cend())));
                        if (!r.syncTimestamp.isEmpty()) {
                            const auto parsed = DateTimeParser::parseIso(r.syncTimestamp);
                            // An unreadable timestamp moves neither the watermark nor since, so if
                            // more pages are due the same point is asked for again, bounded by
                            // syncMaxPages.
                            if (!parsed) {
                                m_logger.logErrorMessage(kTag + QStringLiteral("Invalid sync timestamp: ") + r.syncTimestamp);
                            } else {
                                m_logger.logInfo(t + QStringLiteral("committing watermark for %1 → %2 (%3 changed, hasMore=%4)")
                                                         .arg(id, r.syncTimestamp)
                                                         .arg(r.conversations.size())
                                                         .arg(flag(r.hasMore)));
                                // Committed page by page, after the page's event has gone out, so
                                // a run that stops halfway leaves the next one to continue from
                                // the last page handled.
                                m_syncState.setLastSyncedAt(id, *parsed);
                                since = r.syncTimestamp;
                            }
                        }
                        if (!r.hasMore) spaceDone = true;
                        continue;
                    }
                    const ApiException &error = page.error();
                    if (dynamic_cast<const StaleSyncException *>(&error)) {
                        m_logger.logInfo(kTag + QStringLiteral("Stale sync for space %1. Falling back to full resync.").arg(id));
                    } else if (error.message().contains(QStringLiteral("rate_limit_exceeded"))) {
                        // Giving up sets spaceDone, which keeps the pagination fallback below from
                        // adding a full resync to an already limited service. The space still gets
                        // its direct chats and threads read later in the run.
                        if (rateLimitWaits >= kRateLimitRetries) {
                            m_logger.logInfo(kTag + QStringLiteral("Rate limited after %1 retries for %2. Giving up on this sync; "
                                                                   "watermark unchanged, will retry on next reconnect/SeqGap "
                                                                   "trigger.")
                                                        .arg(kRateLimitRetries)
                                                        .arg(id));
                            spaceDone = true;
                            break;
                        }
                        // Doubles with each retry: for a base of 1000 ms, rateLimitWaits of 0, 1
                        // and 2 give 1000, 2000 and 4000 ms. The counter must be raised after this
                        // line, or the first wait would already be doubled.
                        const Millis wait = m_config.rateLimitRetryDelay * (qint64{1} << rateLimitWaits);
                        ++rateLimitWaits;
                        m_logger.logInfo(kTag + QStringLiteral("Rate limited. Waiting %1ms (attempt %2/%3) for %4.")
                                                    .arg(wait.count())
                                                    .arg(rateLimitWaits)
                                                    .arg(kRateLimitRetries)
                                                    .arg(id));
                        co_await m_clock.delay(wait);
                        if (superseded()) co_return;
                        continue;
                    } else {
                        m_logger.logErrorMessage(kTag + QStringLiteral("Sync failed for space %1: %2. Falling back to full resync.")
                                                            .arg(id, error.toString()));
                    }
                    // Reached for a stale watermark and for errors other than rate limiting. One
                    // attempt is made, and the space is then done for this run whatever the
                    // outcome.
                    co_await fullResync(g, id);
                    if (superseded()) co_return;
                    fullyResynced.insert(id);
                    spaceDone = true;
                }
                // True only when the page allowance ran out while more pages were due. With
                // syncMaxPages at 3, three pages that each report hasMore end the loop here.
                if (!spaceDone) {
                    m_logger.logErrorMessage(
                        kTag + QStringLiteral("Sync pagination limit reached for space %1. Falling back to full resync.").arg(id));
                    const bool ok = co_await fullResync(g, id);
                    // Checked before ok is looked at, because fullResync also returns false for a
                    // superseded run, which isn't a failure worth logging.
                    if (superseded()) co_return;
                    fullyResynced.insert(id);
                    if (!ok)
                        m_logger.logErrorMessage(
                            kTag + QStringLiteral("Full resync also failed for space %1. Will retry on next reconnect.").arg(id));
                }
            }

            for (const Space &space : spaceList) {
                if (fullyResynced.contains(space.spaceId)) continue;
                const auto chats = co_await m_sources.loadDirectChats(space.spaceId);
                if (superseded()) co_return;
                // A failed read is only logged, and the loop goes on with the next space.
                if (chats.isFailure()) {
                    m_logger.logDebug(t + QStringLiteral("direct_list failed for %1: %2").arg(space.spaceId, chats.error().toString()));
                } else {
                    m_logger.logInfo(t + QStringLiteral("direct_list done for %1: %2 chats").arg(space.spaceId).arg(chats.value().size()));
                    m_bus.emit(DirectChatsLoadedEvent(space.spaceId, chats.value()));
                }
            }

            // Covers every space, including the fully resynced ones, because fullResync doesn't
            // read threads.
            for (const Space &space : spaceList) {
                co_await syncThreads(space.spaceId);
                if (superseded()) co_return;
                m_logger.logInfo(t + QStringLiteral("threads done for %1").arg(space.spaceId));
            }

            m_logger.logInfo(t + QStringLiteral("emitting SyncMessagesEvent (post-sync)"));
            // Sent last, after the conversation, chat and thread events, and with the watermarks
            // copied before paging began.
            m_bus.emit(SyncMessagesEvent(std::nullopt, messagesSince));
        }
    } catch (...) {
        // An exception ends the run for the remaining spaces too, but isn't passed on, so
        // runCatchUp can go on to its follow-up.
        if (self)
            m_logger.logErrorMessage(t + QStringLiteral("error during incremental sync: ") +
                                     currentErrorText(std::current_exception()));
    }
    if (self) m_logger.logDebug(t + QStringLiteral("finalized (wasActive=%1)").arg(flag(g == m_generation)));
}

// Reloads a space's conversations and direct chats in full, publishing each list that arrives.
// Returns true only if both reads succeeded and the run is still current; only then is the
// watermark set here.
QCoro::Task<bool> SyncAppStateUseCase::fullResync(quint64 generation, QString spaceId) {
    QPointer<SyncAppStateUseCase> self(this);
    const QStringList types{QStringLiteral("chat"), QStringLiteral("channel"), QStringLiteral("voice")};
    const auto conversations = co_await m_sources.loadConversations(spaceId, types);
    if (!self) co_return false;
    if (conversations.isSuccess()) {
        m_bus.emit(ConversationsLoadedEvent(spaceId, conversations.value()));
    } else {
        m_logger.logErrorMessage(kTag + QStringLiteral("Failed to load conversations for space %1: %2. Keeping cached data.")
                                            .arg(spaceId, conversations.error().toString()));
    }
    // Read even when the conversations failed, so one failing service call doesn't hold back the
    // other list.
    const auto chats = co_await m_sources.loadDirectChats(spaceId);
    if (!self) co_return false;
    if (chats.isSuccess()) {
        m_bus.emit(DirectChatsLoadedEvent(spaceId, chats.value()));
    } else {
        m_logger.logErrorMessage(kTag + QStringLiteral("Failed to load direct chats for space %1: %2. Keeping cached data.")
                                            .arg(spaceId, chats.error().toString()));
    }
    if (conversations.isFailure() || chats.isFailure()) co_return false;
    if (generation != m_generation) co_return false;  // a newer run or a sign-out came first
    // The lists reflect the service somewhere between the two reads; a watermark a margin back makes
    // the next catch-up ask again for anything that changed around them.
    m_syncState.setLastSyncedAt(spaceId, fallbackWatermark());
    co_return true;
}

// Publishes a space's pinned and unread threads in one event. A listing that fails is logged and
// goes out as an empty list, so the other one still arrives.
QCoro::Task<> SyncAppStateUseCase::syncThreads(QString spaceId) {
    QPointer<SyncAppStateUseCase> self(this);
    try {
        // Both listings run side by side (tasks start at once), then both are awaited.
        const QDateTime requestedAt = m_clock.now();
        auto pinnedTask = m_sources.getThreads(QStringLiteral("pinned"), spaceId);
        auto unreadTask = m_sources.getThreads(QStringLiteral("unread"), spaceId);
        const auto pinned = co_await std::move(pinnedTask);
        const auto unread = co_await std::move(unreadTask);
        if (!self) co_return;
        QList<ThreadInfo> pinnedList, unreadList;
        if (pinned.isFailure())
            m_logger.logDebug(kTag + QStringLiteral("Pinned threads sync failed for %1: %2").arg(spaceId, pinned.error().toString()));
        else
            pinnedList = pinned.value();
        if (unread.isFailure())
            m_logger.logDebug(kTag + QStringLiteral("Unread threads sync failed for %1: %2").arg(spaceId, unread.error().toString()));
        else
            unreadList = unread.value();
        // requestedAt was taken before either request started, so it marks the earliest moment the
        // lists can reflect, not the time they arrived.
        m_bus.emit(PinnedThreadsLoadedEvent(spaceId, pinnedList, unreadList, requestedAt));
    } catch (...) {
        // The exception stays here, so trouble with one space's threads doesn't end the caller's
        // loop over the others.
        if (self)
            m_logger.logDebug(kTag + QStringLiteral("Exception loading threads for %1: %2")
                                         .arg(spaceId, currentErrorText(std::current_exception())));
    }
}

} // namespace vintorra
