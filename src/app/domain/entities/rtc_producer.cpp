/*
 * Reads and writes a room's announced producers, answers questions about their application data
 * and merges later metadata into it. A rotation is checked by isAcceptedRotation on the way in, by
 * fromJson and withMetadata, and once more by rotation(), since appData is a public member that
 * can also be set directly. The other keys of the data pass through unchecked.
 */
#include "domain/entities/rtc_producer.h"

#include "core/utils/json_reader.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace vintorra {

namespace {

const QLatin1StringView kRotation("rotation");

// Works on its own copy, so the caller's object stays as it was. A rotation of 45 is removed, one
// of 90 stays, and a missing one changes nothing.
QJsonObject withoutBadRotation(QJsonObject data) {
    if (data.contains(kRotation) && !isAcceptedRotation(data.value(kRotation))) data.remove(kRotation);
    return data;
}

QString compact(const QJsonValue &value) {
    if (value.isObject()) return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isString()) return value.toString();
    if (value.isUndefined() || value.isNull()) return QStringLiteral("null");
    // A JSON document holds only an object or an array at its top, so a bare value is wrapped in
    // an array and the brackets are cut off again: 5 is written as "[5]" and returned as "5".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

bool isAcceptedRotation(const QJsonValue &value) {
    // Must come before toInteger, which gives 0 for a value that is no integer; 90.5 or the text
    // "90" would otherwise pass as an accepted 0.
    if (!json::isInteger(value)) return false;
    const qint64 degrees = value.toInteger();
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

RtcProducer RtcProducer::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    RtcProducer p;
    p.producerId = stringOr(json, QLatin1StringView("producer_id"));
    p.userId = stringOr(json, QLatin1StringView("user_id"));
    p.kind = stringOr(json, QLatin1StringView("kind"), QStringLiteral("video"));
    p.paused = boolOr(json, QLatin1StringView("paused"));
    const QJsonValue raw = json.value(QLatin1StringView("app_data"));
    qDebug().noquote() << QStringLiteral("RtcProducer.fromJson: producer_id=%1, kind=%2, app_data_raw=%3")
                              .arg(p.producerId, p.kind, compact(raw));
    if (raw.isObject()) {
        p.appData = withoutBadRotation(raw.toObject());
        qDebug().noquote() << "RtcProducer: Parsed app_data from map:" << compact(*p.appData);
    } else if (raw.isString()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(raw.toString().toUtf8(), &error);
        if (doc.isObject()) {
            p.appData = withoutBadRotation(doc.object());
            qDebug().noquote() << "RtcProducer: Parsed app_data from string:" << compact(*p.appData);
        } else {
            // Text such as "[1]" parses without an error but is no object, hence the separate
            // wording for NoError.
            qDebug().noquote() << "RtcProducer: Failed to parse app_data string:"
                               << (error.error == QJsonParseError::NoError ? QStringLiteral("not an object")
                                                                           : error.errorString());
        }
    } else {
        // Also reached by null, numbers, booleans and arrays, not just by a missing key.
        qDebug().noquote() << "RtcProducer: No app_data in producer";
    }
    return p;
}

QJsonObject RtcProducer::toJson() const {
    return QJsonObject{{QStringLiteral("producer_id"), producerId},
                       {QStringLiteral("user_id"), userId},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("paused"), paused},
                       {QStringLiteral("app_data"), appData ? QJsonValue(*appData) : QJsonValue(QJsonValue::Null)}};
}

bool RtcProducer::isScreenShare() const {
    // A missing "source" is an undefined value, which does not equal the text, so the answer is
    // false.
    return appData && appData->value(QLatin1StringView("source")) == QJsonValue(QStringLiteral("screen"));
}

int RtcProducer::rotation() const {
    if (!appData) return 0;
    const QJsonValue value = appData->value(kRotation);
    return isAcceptedRotation(value) ? int(value.toInteger()) : 0;
}

RtcProducer RtcProducer::withMetadata(const QJsonObject &update) const {
    RtcProducer copy = *this;
    QJsonObject merged = appData.value_or(QJsonObject{});
    for (auto it = update.begin(); it != update.end(); ++it) {
        // Skipping the bad value keeps the earlier rotation: 90 updated with 45 stays 90, while
        // the update's other keys are still taken.
        if (it.key() == kRotation && !isAcceptedRotation(it.value())) continue;
        // The merge is one level deep; a nested object in the update replaces the old one whole.
        merged.insert(it.key(), it.value());
    }
    // Set even when both sides are empty, so absent data becomes an empty object.
    copy.appData = merged;
    return copy;
}

} // namespace vintorra
