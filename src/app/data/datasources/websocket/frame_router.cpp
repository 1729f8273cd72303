/*
 * Passes each server frame to the one decoder registered for its "type", and each stream error to
 * all registered decoders. Decoders join through add() and are held as QPointers, not owned, so
 * one that has been destroyed is skipped. What a decoder throws is caught and logged here, so it
 * does not escape into the client's signal and later frames are still routed.
 */
#include "data/datasources/websocket/frame_router.h"

#include "data/datasources/websocket/frame_decoder.h"
#include "data/datasources/websocket/frame_redactor.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QDebug>

#include <exception>
#include <stdexcept>

namespace vintorra {

namespace {

// The frame is logged only as a masked, shortened excerpt.
void dropped(const QString &what, const QJsonObject &frame) {
    qWarning().noquote() << QStringLiteral("FrameRouter: dropped %1; frame: %2").arg(what, FrameRedactor::excerptForLog(frame));
}

} // namespace

FrameRouter::FrameRouter(WebSocketClient &client, QObject *parent) : QObject(parent) {
    connect(&client, &WebSocketClient::messageStream, this, &FrameRouter::route);
    connect(&client, &WebSocketClient::messageStreamError, this, &FrameRouter::streamFailed);
}

FrameRouter::~FrameRouter() = default;

void FrameRouter::add(FrameDecoder &decoder) {
    // All types are checked before any is inserted, so a refused decoder leaves the table
    // unchanged: if it claims A and B and B is taken, A is not registered either.
    for (const QString &type : decoder.frameTypes()) {
        const QPointer<FrameDecoder> owner = m_byType.value(type);
        // Adding the same decoder again is allowed, and a type whose owner has been destroyed can
        // be claimed anew.
        if (owner && owner != &decoder)
            throw std::logic_error(QStringLiteral("FrameRouter: \"%1\" is read by %2 already, %3 cannot claim it too")
                                       .arg(type, owner->name(), decoder.name())
                                       .toStdString());
    }
    for (const QString &type : decoder.frameTypes()) m_byType.insert(type, &decoder);
    // Listed once however often it is added, so a stream error reaches it once.
    if (!m_decoders.contains(&decoder)) m_decoders.append(&decoder);
}

void FrameRouter::route(const QJsonObject &frame) {
    const QJsonValue typeValue = frame.value(QLatin1StringView("type"));
    if (!typeValue.isString()) {
        dropped(QStringLiteral("a frame without a text \"type\""), frame);
        return;
    }
    const QString type = typeValue.toString();
    const QPointer<FrameDecoder> decoder = m_byType.value(type);
    // A type that no living decoder claims is ignored without a log line.
    if (!decoder) return;
    try {
        decoder->decode(type, frame);
    } catch (const std::exception &e) {
        dropped(QStringLiteral("a \"%1\" frame %2 could not read (%3)").arg(type, decoder->name(), QString::fromUtf8(e.what())),
                frame);
    } catch (...) {
        dropped(QStringLiteral("a \"%1\" frame %2 could not read").arg(type, decoder->name()), frame);
    }
}

void FrameRouter::streamFailed(const QString &error) {
    // A copy: a listener may register another decoder meanwhile.
    const QList<QPointer<FrameDecoder>> decoders = m_decoders;
    for (const QPointer<FrameDecoder> &decoder : decoders) {
        // The copied QPointers still turn null if an earlier decoder's handler destroys a later
        // one.
        if (!decoder) continue;
        // Caught per decoder, so one that throws does not keep the error from the rest.
        try {
            decoder->streamFailed(error);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("FrameRouter: %1 failed on a stream error: %2")
                                        .arg(decoder->name(), QString::fromUtf8(e.what()));
        } catch (...) {
            qWarning().noquote() << QStringLiteral("FrameRouter: %1 failed on a stream error").arg(decoder->name());
        }
    }
}

} // namespace vintorra
