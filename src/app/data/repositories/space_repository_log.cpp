/*
 * Writes log lines through Qt's message output; error() joins the message, failure and context
 * into one warning.
 */
#include "data/repositories/space_repository_log.h"

#include <QDebug>
#include <QJsonDocument>

namespace vintorra::repolog {

void error(const QString &message, const ApiException *failure, const QJsonObject &context) {
    QString line = QStringLiteral("❌ ERROR: ") + message;
    if (failure) line += QStringLiteral("\n  ") + failure->toString();
    if (!context.isEmpty())
        line += QStringLiteral("\n  Context: ") + QString::fromUtf8(QJsonDocument(context).toJson(QJsonDocument::Compact));
    // noquote() keeps Qt from quoting the text and escaping its line breaks.
    qWarning().noquote() << line;
}

void debug(const QString &message) { qDebug().noquote() << message; }

} // namespace vintorra::repolog
