#include "platform/desktop_capture.h"

namespace vintorra {

bool parseCaptureSourceId(const QString &sourceId, DesktopCaptureSource::Type &type, quint64 &number) {
    const qsizetype colon = sourceId.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    const QStringView kind = QStringView(sourceId).left(colon);
    const QStringView rest = QStringView(sourceId).mid(colon + 1);
    if (kind == QLatin1StringView("screen")) type = DesktopCaptureSource::Type::screen;
    else if (kind == QLatin1StringView("window")) type = DesktopCaptureSource::Type::window;
    else return false;
    if (rest.isEmpty()) return false;
    bool ok = false;
    // Base 0 would take a leading 0 as octal: only decimal or an explicit 0x.
    if (rest.startsWith(QLatin1StringView("0x"))) number = rest.mid(2).toULongLong(&ok, 16);
    else number = rest.toULongLong(&ok, 10);
    // toULongLong takes a sign and spaces; an id has digits only.
    for (const QChar c : rest.startsWith(QLatin1StringView("0x")) ? rest.mid(2) : rest)
        if (!c.isDigit() && !(rest.startsWith(QLatin1StringView("0x")) && QStringLiteral("abcdefABCDEF").contains(c))) return false;
    return ok;
}

} // namespace vintorra
