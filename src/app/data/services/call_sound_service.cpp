/*
 * Turns the call sounds into play and stop requests on a method channel and keeps the state of the
 * ringtone: whether it rings, for which room, and the timer that ends it. That state is set before
 * the request is awaited, so calls arriving meanwhile see it. Failures of a request are caught and
 * logged within these coroutines and do not reach the caller through them.
 */
#include "data/services/call_sound_service.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "platform/method_channel.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

// The keys must match those the channel's handler reads: asset, loop and id.
QVariantMap playArguments(const QString &asset, bool loop, const QString &id) {
    return {{QStringLiteral("asset"), asset}, {QStringLiteral("loop"), loop}, {QStringLiteral("id"), id}};
}

// Rethrows the stored exception to learn its type: a channel error reads as "code: message",
// anything else goes through currentErrorText().
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const MethodChannelException &e) {
        return QStringLiteral("%1: %2").arg(e.code(), e.message());
    } catch (...) {
        return currentErrorText(std::current_exception());
    }
}

} // namespace

CallSoundService::CallSoundService(Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock) {}

CallSoundService::~CallSoundService() = default;

QCoro::Task<> CallSoundService::startRingtone(std::optional<QString> roomId) {
    // A second start while it rings is dropped, and its room does not become the owner.
    if (m_isRinging) co_return;
    m_isRinging = true;
    m_owner = roomId;
    QPointer<CallSoundService> self(this);
    // Armed before the request goes out, so even a request that is never answered ends in a stop
    // after 60 s. That stop names no room and therefore passes the owner check.
    m_safetyTimer = m_clock.startTimer(kRingtoneSafetyStop, false, this, [this] {
        qDebug().noquote() << "🔊 CallSoundService: safety timeout — stopping ringtone";
        spawn(stopRingtone(), "CallSoundService.safetyStop");
    });
    qDebug().noquote() << QStringLiteral("🔊 CallSoundService: starting ringtone (roomId=%1)...")
                              .arg(roomId.value_or(QStringLiteral("null")));
    const MethodChannel channel(channelName());
    std::exception_ptr failure;
    try {
        co_await channel.invokeMethod(QStringLiteral("play"),
                                      playArguments(QStringLiteral("audio/call.mp3"), true, QStringLiteral("ringtone")));
    } catch (...) {
        failure = std::current_exception();
    }
    // The service may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self) co_return;
    if (!failure) {
        qDebug().noquote() << "🔊 CallSoundService: ringtone started OK";
        co_return;
    }
    qDebug().noquote() << "🔊 CallSoundService: FAILED to start ringtone:" << failureText(failure);
    // Puts the state back to not ringing, otherwise m_isRinging would turn the next
    // startRingtone() away.
    m_safetyTimer.reset();
    m_isRinging = false;
    m_owner.reset();
}

QCoro::Task<> CallSoundService::stopRingtone(std::optional<QString> roomId) {
    // Refuses only when both rooms are known and differ: with owner "a", a stop for "b" is
    // ignored, while a stop for "a" or for no room goes on. A ringtone without an owner yields to
    // a stop for any room.
    if (roomId && m_owner && *roomId != *m_owner) {
        qDebug().noquote() << QStringLiteral("🔊 CallSoundService: stopRingtone ignored (roomId=%1 != owner=%2)")
                                  .arg(*roomId, *m_owner);
        co_return;
    }
    m_safetyTimer.reset();
    m_owner.reset();
    if (!m_isRinging) co_return;
    // Cleared before the wait, so a second stop in the meantime sends no second request.
    m_isRinging = false;
    qDebug().noquote() << "🔊 CallSoundService: stopping ringtone...";
    const MethodChannel channel(channelName());
    try {
        // Must be the id startRingtone() played under.
        const QVariantMap stop{{QStringLiteral("id"), QStringLiteral("ringtone")}};
        co_await channel.invokeMethod(QStringLiteral("stop"), stop);
        qDebug().noquote() << "🔊 CallSoundService: ringtone stopped OK";
    } catch (...) {
        qDebug().noquote() << "🔊 CallSoundService: FAILED to stop ringtone:" << failureText(std::current_exception());
    }
}

// No member is used after the wait; code added there that needs one would have to guard it as
// startRingtone() does.
QCoro::Task<> CallSoundService::playOnce(QString asset, QString id, QString what) {
    const MethodChannel channel(channelName());
    try {
        co_await channel.invokeMethod(QStringLiteral("play"), playArguments(asset, false, id));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("⚠️ CallSoundService: failed to play %1 sound: %2")
                                  .arg(what, failureText(std::current_exception()));
    }
}

QCoro::Task<> CallSoundService::playEnterSound() {
    co_await playOnce(QStringLiteral("audio/enter.mp3"), QStringLiteral("enter"), QStringLiteral("enter"));
}

QCoro::Task<> CallSoundService::playKnockSound() {
    // The same tones as for entering, but under an id of their own, so a knock does not cut off an
    // enter sound still playing.
    co_await playOnce(QStringLiteral("audio/enter.mp3"), QStringLiteral("knock"), QStringLiteral("knock"));
}

QCoro::Task<> CallSoundService::playExitSound() {
    co_await playOnce(QStringLiteral("audio/exit.mp3"), QStringLiteral("exit"), QStringLiteral("exit"));
}

// Names no room, so the ringtone stops whoever owns it.
QCoro::Task<> CallSoundService::dispose() { co_await stopRingtone(); }

} // namespace vintorra
