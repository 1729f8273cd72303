/*
 * Turns SDP text into a Session and back. parse walks the text line by line and keeps a pointer to
 * the media section opened last; parseAttribute files each a= line under that section, or under
 * the session while no m= line has come yet. write emits a Session in a fixed order of lines, so
 * text that is parsed and written again may come out reordered and without the lines the model
 * does not hold. parseParams takes apart a configuration string such as the one stored from an
 * fmtp line. The functions keep no state between calls.
 */
#include "data/infrastructure/media/sfu_protocol/sdp_session.h"

#include <QStringList>

#include <stdexcept>

namespace vintorra::sdp {

namespace {

// The prefixes passed in end with a colon, which keeps names that begin alike apart: "ssrc:" does
// not match "ssrc-group:FID 1 2", and "extmap:" does not match "extmap-allow-mixed".
std::optional<QString> after(const QString &line, QLatin1StringView prefix) {
    if (!line.startsWith(prefix)) return std::nullopt;
    return line.mid(prefix.size());
}

// `media` is null until the first m= line. A branch that tests it lets a session-level attribute
// fall through, and as no later branch matches, the attribute is dropped. setup, fingerprint,
// ice-options and extmap-allow-mixed go to whichever level is current, while ice-lite and
// msid-semantic land on the session wherever they stand. A repeated single-valued attribute
// overwrites the earlier one; list attributes are appended.
void parseAttribute(const QString &a, Session &session, Media *media) {
    // Takes a pointer to member because there is no Media object to refer to while `media` is
    // null; the field is picked only once a section exists.
    auto set = [&](std::optional<QString> &sessionField, std::optional<QString> Media::*mediaField, const QString &value) {
        if (media) media->*mediaField = value;
        else sessionField = value;
    };
    // "111 opus/48000/2" gives payload 111, codec opus, rate 48000 and encoding 2; "96 VP8/90000"
    // leaves encoding unset, so write omits the third part as well.
    if (auto v = after(a, QLatin1StringView("rtpmap:")); v && media) {
        const QString pt = v->section(QLatin1Char(' '), 0, 0);
        const QStringList parts = v->section(QLatin1Char(' '), 1).split(QLatin1Char('/'));
        Rtp rtp{pt.toInt(), parts.value(0), parts.value(1).toInt(), std::nullopt};
        if (parts.size() > 2) rtp.encoding = parts[2].toInt();
        media->rtp.append(rtp);
    } else if (auto v = after(a, QLatin1StringView("fmtp:")); v && media) {
        // Only the first space separates, so a configuration that contains spaces stays whole.
        media->fmtp.append(Fmtp{v->section(QLatin1Char(' '), 0, 0).toInt(), v->section(QLatin1Char(' '), 1)});
    } else if (auto v = after(a, QLatin1StringView("rtcp-fb:")); v && media) {
        const QStringList parts = v->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "96 nack pli" gives payload "96", type nack and subtype pli; "96 nack" leaves the
        // subtype unset. Words after the third are not kept.
        if (parts.size() >= 2 && parts[1] != QLatin1StringView("trr-int")) {
            RtcpFb fb{parts[0], parts[1], std::nullopt};
            if (parts.size() > 2) fb.subtype = parts[2];
            media->rtcpFb.append(fb);
        }
    } else if (auto v = after(a, QLatin1StringView("extmap:")); v && media) {
        const QStringList parts = v->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Entries for the encryption URI are left out of the model, so write does not repeat them.
        // For the rest, an id of "3/sendonly" becomes value 3 with direction sendonly, and a plain
        // "3" has no direction.
        if (parts.size() >= 2 && parts[1] != QLatin1StringView("urn:ietf:params:rtp-hdrext:encrypt")) {
            Ext ext;
            ext.value = parts[0].section(QLatin1Char('/'), 0, 0).toInt();
            if (parts[0].contains(QLatin1Char('/'))) ext.direction = parts[0].section(QLatin1Char('/'), 1);
            ext.uri = parts[1];
            media->ext.append(ext);
        }
    } else if (a == QLatin1StringView("extmap-allow-mixed")) {
        (media ? media->extmapAllowMixed : session.extmapAllowMixed) = true;
    } else if (auto v = after(a, QLatin1StringView("setup:"))) {
        set(session.setup, &Media::setup, *v);
    } else if (auto v = after(a, QLatin1StringView("mid:")); v && media) {
        media->mid = *v;
    } else if (auto v = after(a, QLatin1StringView("msid:")); v && media) {
        media->msid.append(Msid{v->section(QLatin1Char(' '), 0, 0), v->section(QLatin1Char(' '), 1)});
    } else if ((a == QLatin1StringView("sendrecv") || a == QLatin1StringView("sendonly") || a == QLatin1StringView("recvonly") ||
                a == QLatin1StringView("inactive")) &&
               media) {
        media->direction = a;
    } else if (a == QLatin1StringView("ice-lite")) {
        session.icelite = true;
    } else if (auto v = after(a, QLatin1StringView("ice-ufrag:")); v && media) {
        media->iceUfrag = *v;
    } else if (auto v = after(a, QLatin1StringView("ice-pwd:")); v && media) {
        media->icePwd = *v;
    } else if (auto v = after(a, QLatin1StringView("fingerprint:"))) {
        const Fingerprint fp{v->section(QLatin1Char(' '), 0, 0), v->section(QLatin1Char(' '), 1)};
        if (media) media->fingerprint = fp;
        else session.fingerprint = fp;
    } else if (auto v = after(a, QLatin1StringView("candidate:")); v && media) {
        const QStringList p = v->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The type is the eighth word, after the fixed word "typ" in seventh place, so a shorter
        // candidate is dropped rather than read past its end.
        if (p.size() >= 8) {
            Candidate c{p[0], p[1].toInt(), p[2], p[3].toLongLong(), p[4], p[5].toInt(), p[7], std::nullopt};
            // Looked up by name because other pairs, such as raddr and rport, can stand between
            // the type and tcptype; those pairs are not kept.
            const qsizetype tcp = p.indexOf(QStringLiteral("tcptype"));
            if (tcp >= 0 && tcp + 1 < p.size()) c.tcptype = p[tcp + 1];
            media->candidates.append(c);
        }
    } else if (a == QLatin1StringView("end-of-candidates") && media) {
        media->endOfCandidates = true;
    } else if (auto v = after(a, QLatin1StringView("ice-options:"))) {
        set(session.iceOptions, &Media::iceOptions, *v);
    } else if (auto v = after(a, QLatin1StringView("ssrc:")); v && media) {
        Ssrc s;
        // An SSRC is an unsigned 32-bit number, so ids above 2147483647 would not fit an int.
        s.id = v->section(QLatin1Char(' '), 0, 0).toLongLong();
        const QString rest = v->section(QLatin1Char(' '), 1);
        // "1234 cname:a:b" gives attribute cname and value "a:b", as only the first colon
        // separates. Without a colon the value stays unset, and write then prints none.
        s.attribute = rest.section(QLatin1Char(':'), 0, 0);
        if (rest.contains(QLatin1Char(':'))) s.value = rest.section(QLatin1Char(':'), 1);
        media->ssrcs.append(s);
    } else if (auto v = after(a, QLatin1StringView("ssrc-group:")); v && media) {
        media->ssrcGroups.append(SsrcGroup{v->section(QLatin1Char(' '), 0, 0), v->section(QLatin1Char(' '), 1)});
    } else if (auto v = after(a, QLatin1StringView("msid-semantic:"))) {
        // write puts a space after the colon, and trimming accepts the line with or without it. A
        // missing second word becomes an empty string.
        const QStringList p = v->trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        session.msidSemantic = std::make_pair(p.value(0), p.value(1));
    } else if (auto v = after(a, QLatin1StringView("group:")); v && !media) {
        // "BUNDLE 0 1" gives type BUNDLE and the mids as one text, "0 1".
        session.groups.append(Group{v->section(QLatin1Char(' '), 0, 0), v->section(QLatin1Char(' '), 1)});
    } else if (a == QLatin1StringView("rtcp-mux") && media) {
        media->rtcpMux = true;
    } else if (a == QLatin1StringView("rtcp-rsize") && media) {
        media->rtcpRsize = true;
    }
}

QString fingerprintLine(const Fingerprint &fp) { return QStringLiteral("a=fingerprint:%1 %2").arg(fp.type, fp.hash); }

} // namespace

Session parse(const QString &text) {
    Session session;
    Media *media = nullptr;
    bool sawVersion = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Skips whatever is not in the one-letter "x=" form, including the empty piece that split
        // leaves after the final line break.
        if (line.size() < 2 || line.at(1) != QLatin1Char('=')) continue;
        const QChar kind = line.at(0);
        const QString value = line.mid(2);
        if (kind == QLatin1Char('v')) {
            sawVersion = true;
        } else if (kind == QLatin1Char('o')) {
            const QStringList p = value.split(QLatin1Char(' '));
            // In "- 5 2 IN IP4 host" the session version is 2 and the IP version 4, read from
            // "IP4" after its first two letters. A line with fewer than six fields leaves the
            // defaults in place.
            if (p.size() >= 6) {
                session.originUsername = p[0];
                session.originSessionId = p[1];
                session.originSessionVersion = p[2].toLongLong();
                session.originIpVer = p[4].mid(2).toInt();
                session.originAddress = p[5];
            }
        } else if (kind == QLatin1Char('s')) {
            session.name = value;
        } else if (kind == QLatin1Char('m')) {
            const QStringList p = value.split(QLatin1Char(' '));
            if (p.size() < 3) throw std::invalid_argument("broken m= line");
            Media m;
            m.type = p[0];
            m.port = p[1].toInt();
            m.protocol = p[2];
            m.payloads = p.mid(3).join(QLatin1Char(' '));
            session.media.append(m);
            // Appending can move the list's elements, so the pointer is taken anew after each
            // append; one from before must not be used again.
            media = &session.media.last();
        } else if (kind == QLatin1Char('c') && media) {
            // Reached only inside a media section; a c= line above the first m= line is not kept.
            const QStringList p = value.split(QLatin1Char(' '));
            if (p.size() >= 3) {
                media->connectionVersion = p[1].mid(2).toInt();
                media->connectionIp = p[2];
            }
        } else if (kind == QLatin1Char('a')) {
            parseAttribute(value, session, media);
        }
    }
    // Checked after the loop, so the v= line may stand anywhere, and a broken m= line is reported
    // before a missing version.
    if (!sawVersion) throw std::invalid_argument("not an SDP text");
    return session;
}

// Unset optionals produce no line at all, which differs from a set but empty value. The timing
// line is always "0 0", since the model holds no times and parse skips t= lines.
QString write(const Session &s) {
    QStringList out;
    out << QStringLiteral("v=0")
        << QStringLiteral("o=%1 %2 %3 IN IP%4 %5")
               .arg(s.originUsername, s.originSessionId)
               .arg(s.originSessionVersion)
               .arg(s.originIpVer)
               .arg(s.originAddress)
        << QStringLiteral("s=") + s.name << QStringLiteral("t=0 0");
    // Session attributes in the JavaScript writer's grammar order.
    if (s.extmapAllowMixed) out << QStringLiteral("a=extmap-allow-mixed");
    if (s.setup) out << QStringLiteral("a=setup:") + *s.setup;
    if (s.icelite) out << QStringLiteral("a=ice-lite");
    if (s.fingerprint) out << fingerprintLine(*s.fingerprint);
    if (s.iceOptions) out << QStringLiteral("a=ice-options:") + *s.iceOptions;
    if (s.msidSemantic) out << QStringLiteral("a=msid-semantic: %1 %2").arg(s.msidSemantic->first, s.msidSemantic->second);
    for (const Group &g : s.groups) out << QStringLiteral("a=group:%1 %2").arg(g.type, g.mids);
    for (const Media &m : s.media) {
        out << QStringLiteral("m=%1 %2 %3 %4").arg(m.type).arg(m.port).arg(m.protocol, m.payloads);
        if (m.connectionIp) out << QStringLiteral("c=IN IP%1 %2").arg(m.connectionVersion).arg(*m.connectionIp);
        for (const Rtp &r : m.rtp)
            out << (r.encoding ? QStringLiteral("a=rtpmap:%1 %2/%3/%4").arg(r.payload).arg(r.codec).arg(r.rate).arg(*r.encoding)
                               : QStringLiteral("a=rtpmap:%1 %2/%3").arg(r.payload).arg(r.codec).arg(r.rate));
        for (const Fmtp &f : m.fmtp) out << QStringLiteral("a=fmtp:%1 %2").arg(f.payload).arg(f.config);
        for (const RtcpFb &fb : m.rtcpFb)
            out << (fb.subtype ? QStringLiteral("a=rtcp-fb:%1 %2 %3").arg(fb.payload, fb.type, *fb.subtype)
                               : QStringLiteral("a=rtcp-fb:%1 %2").arg(fb.payload, fb.type));
        for (const Ext &e : m.ext)
            out << (e.direction ? QStringLiteral("a=extmap:%1/%2 %3").arg(e.value).arg(*e.direction, e.uri)
                                : QStringLiteral("a=extmap:%1 %2").arg(e.value).arg(e.uri));
        if (m.extmapAllowMixed) out << QStringLiteral("a=extmap-allow-mixed");
        if (m.setup) out << QStringLiteral("a=setup:") + *m.setup;
        if (m.mid) out << QStringLiteral("a=mid:") + *m.mid;
        for (const Msid &id : m.msid) out << QStringLiteral("a=msid:%1 %2").arg(id.id, id.appdata);
        if (m.direction) out << QStringLiteral("a=") + *m.direction;
        if (m.iceUfrag) out << QStringLiteral("a=ice-ufrag:") + *m.iceUfrag;
        if (m.icePwd) out << QStringLiteral("a=ice-pwd:") + *m.icePwd;
        if (m.fingerprint) out << fingerprintLine(*m.fingerprint);
        for (const Candidate &c : m.candidates) {
            QString line = QStringLiteral("a=candidate:%1 %2 %3 %4 %5 %6 typ %7")
                               .arg(c.foundation)
                               .arg(c.component)
                               .arg(c.transport)
                               .arg(c.priority)
                               .arg(c.ip)
                               .arg(c.port)
                               .arg(c.type);
            if (c.tcptype) line += QStringLiteral(" tcptype ") + *c.tcptype;
            out << line;
        }
        if (m.endOfCandidates) out << QStringLiteral("a=end-of-candidates");
        if (m.iceOptions) out << QStringLiteral("a=ice-options:") + *m.iceOptions;
        for (const Ssrc &x : m.ssrcs)
            out << (x.value ? QStringLiteral("a=ssrc:%1 %2:%3").arg(x.id).arg(x.attribute, *x.value)
                            : QStringLiteral("a=ssrc:%1 %2").arg(x.id).arg(x.attribute));
        for (const SsrcGroup &g : m.ssrcGroups) out << QStringLiteral("a=ssrc-group:%1 %2").arg(g.semantics, g.ssrcs);
        if (m.rtcpMux) out << QStringLiteral("a=rtcp-mux");
        if (m.rtcpRsize) out << QStringLiteral("a=rtcp-rsize");
    }
    // join puts CRLF only between lines, so the last one gets its own.
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// For "minptime=10; useinbandfec=1" the result is (minptime, 10) and (useinbandfec, 1). Duplicate
// names are all kept.
QList<std::pair<QString, QString>> parseParams(const QString &config) {
    QList<std::pair<QString, QString>> out;
    for (const QString &part : config.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // A part without "=" is no pair, so a configuration such as "0-15" gives an empty list.
        // Only the first "=" separates; later ones belong to the value.
        if (eq < 0) continue;
        out.append({trimmed.left(eq), trimmed.mid(eq + 1)});
    }
    return out;
}

} // namespace vintorra::sdp
