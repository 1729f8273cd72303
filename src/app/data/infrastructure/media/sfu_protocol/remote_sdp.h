#pragma once

#include "data/infrastructure/media/sfu_protocol/sdp_session.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra::sfu {

// The SDP of the SFU's side of one transport, built from its ICE and DTLS parameters: the answer
// to this client's offers on a send transport, the offer of each consumer on a receive transport.
class RemoteSdp {
public:
    RemoteSdp(QJsonObject iceParameters, QJsonArray iceCandidates, QJsonObject dtlsParameters);

    void updateDtlsRole(const QString &role);
    // The index of the next media section, and the mid of a closed one it may take over.
    std::pair<int, std::optional<QString>> nextMediaSectionIdx() const;

    // Answers one offered m-line. `offerRtpParameters` gets the Opus options of `codecOptions`
    // ("sprop-stereo", …) written into it, as the producer announces them.
    void send(const sdp::Media &offerMedia, const std::optional<QString> &reuseMid, QJsonObject &offerRtpParameters,
              const QJsonObject &answerRtpParameters, const QJsonObject &codecOptions);
    // Offers one consumer's media.
    void receive(const QString &mid, const QString &kind, const QJsonObject &offerRtpParameters, const QString &streamId,
                 const QString &trackId);
    void pauseMediaSection(const QString &mid);
    void resumeReceivingMediaSection(const QString &mid);
    // Closes it (port 0), except the first section, which only goes inactive (it carries the bundle).
    bool closeMediaSection(const QString &mid);

    // The SDP text; each call counts the session version up.
    QString getSdp();
    const sdp::Session &session() const { return m_session; }

private:
    struct Section {
        sdp::Media media;
        bool isOffer = false;
        bool closed() const { return media.port == 0; }
    };
    sdp::Media baseMedia() const;
    void setDtlsRole(sdp::Media &media, bool isOffer) const;
    void addSection(Section section);
    void replaceSection(Section section, const std::optional<QString> &reuseMid);
    void regenerateBundleMids();

    QJsonObject m_iceParameters;
    QJsonArray m_iceCandidates;
    QJsonObject m_dtlsParameters;
    QList<Section> m_sections;
    QHash<QString, int> m_midToIndex;
    std::optional<QString> m_firstMid;
    sdp::Session m_session;
};

} // namespace vintorra::sfu
