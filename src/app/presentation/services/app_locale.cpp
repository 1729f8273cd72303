#include "presentation/services/app_locale.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vintorra {

QTranslator *applyRussianLocale(QCoreApplication &app, const QString &translationsDir) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);

    const QString folder = translationsDir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : translationsDir;
    auto *translator = new QTranslator(&app);
    // "qt" gathers the catalogues of every Qt module (base, Quick, dialogs); "qtbase" alone still
    // covers the standard buttons where the gathering file is missing.
    if (!translator->load(russian, QStringLiteral("qt"), QStringLiteral("_"), folder)
        && !translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning().noquote() << "Qt's Russian translations were not found in" << folder
                             << "- Qt's own texts stay English";
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace vintorra
