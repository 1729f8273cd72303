#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vintorra {

class Clock;

// Texts of message times and day separators.
class DateFormatter {
public:
    // Local time of day on the 24-hour clock: "09:05".
    static QString formatMessageTime(const QDateTime &time);

    // "Сегодня", "Вчера", "5 марта", or "5 марта 2023" outside the current year. "Now" comes from the
    // clock (the system time without one).
    static QString formatDateSeparator(const QDate &date, const Clock *clock = nullptr);
    static QString formatDateSeparator(const QDateTime &time, const Clock *clock = nullptr);

    // Month names in the genitive case, January first.
    static QString genitiveMonth(int month);
};

} // namespace vintorra
