#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vintorra {

class FrameDecoder;
class WebSocketClient;

// The one listener of the client's server-event stream. Each frame goes, by its "type", to the
// single decoder that claimed that type; frames of types nobody claimed are ignored (features that
// have not landed yet). A frame its decoder cannot read is logged, masked and cut, and dropped; the
// next frame is routed as usual. Connection errors of the stream reach every decoder.
//
// A feature adds its frames by registering a decoder (`add`); nothing here names a feature.
class FrameRouter : public QObject {
    Q_OBJECT
public:
    explicit FrameRouter(WebSocketClient &client, QObject *parent = nullptr);
    ~FrameRouter() override;

    // From now on, hands the decoder every frame of its types. A type another decoder claimed
    // already fails with std::logic_error: registrations run at start-up, where this must be loud.
    // A destroyed decoder is forgotten.
    void add(FrameDecoder &decoder);

    // Routes one server event; never throws.
    void route(const QJsonObject &frame);

private:
    void streamFailed(const QString &error);

    QHash<QString, QPointer<FrameDecoder>> m_byType;
    QList<QPointer<FrameDecoder>> m_decoders;
};

} // namespace vintorra
