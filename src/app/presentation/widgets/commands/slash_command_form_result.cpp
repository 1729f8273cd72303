#include "presentation/widgets/commands/slash_command_form_result.h"

namespace vintorra {

QString quoteCommandArg(const QString &text) {
    QString arg = text.trimmed();
    // Backslashes first, so the ones added for the quotes are not doubled again.
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    arg.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    arg.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + arg + QLatin1Char('"');
}

} // namespace vintorra
