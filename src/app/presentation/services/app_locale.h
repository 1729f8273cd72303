#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace vintorra {

// The client speaks Russian whatever the machine's locale: dates and numbers that views format
// through the default locale (QML's Qt.locale() too), and the texts Qt's own controls and dialogs
// bring (the file dialog's buttons). Qt's Russian catalogue is read from `translationsDir` (Qt's
// translations folder when empty). Without a readable catalogue the client still starts, with
// Qt's English texts, and says so in the log. Returns the installed catalogue (owned by `app`),
// or nullptr.
QTranslator *applyRussianLocale(QCoreApplication &app, const QString &translationsDir = {});

} // namespace vintorra
