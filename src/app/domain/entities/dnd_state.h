#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// The weekly quiet hours as the service keeps them. The client carries them and does not interpret
// them: the service decides when quiet hours are on and reports it as DndState::enabled.
struct DndSchedule {
    bool enabled = false;
    QString startTime = QStringLiteral("22:00");
    QString endTime = QStringLiteral("09:00");
    QList<qint64> weekdays;
    QString timezone = QStringLiteral("UTC");
    bool allowMentions = false;
    bool allowCalls = false;

    // A weekday that is not an integer fails (json::JsonTypeError).
    static DndSchedule fromJson(const QJsonObject &json);
    QJsonObject toJson() const;  // all seven keys, always
    QString toString() const;
    bool operator==(const DndSchedule &) const = default;
};

// Do-not-disturb (quiet hours) as the service reports it.
struct DndState {
    bool enabled = false;
    bool indefinite = false;
    std::optional<QString> timezone;
    std::optional<QDateTime> until;
    std::optional<DndSchedule> schedule;

    static DndState fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const DndState &) const = default;
};

} // namespace vintorra
