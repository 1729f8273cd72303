#pragma once

#include "presentation/utils/qml_singleton.h"
#include "theme/app_colors_extension.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/component_colors.h"
#include "theme/image_editor_colors.h"
#include "theme/text_style.h"

#include <QObject>
#include <QtQml/qqml.h>

// The theme made known to QML from here, so the theme itself stays free of QML: `Theme` is the
// registry's one `AppTheme`, and its colour sets and text styles are value types the views read.
namespace vintorra::qmlvalues {

struct ThemeSingleton {
    Q_GADGET
    QML_FOREIGN(vintorra::AppTheme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

public:
    static AppTheme *create(QQmlEngine *, QJSEngine *) { return qmlSingletonFromRegistry<AppTheme>(); }
};

struct ColorSchemeValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::ColorScheme)
    QML_VALUE_TYPE(colorScheme)
};

struct ComponentColorsValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::ComponentColors)
    QML_VALUE_TYPE(componentColors)
};

struct AppColorsExtensionValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::AppColorsExtension)
    QML_VALUE_TYPE(appColorsExtension)
};

struct ImageEditorColorsValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::ImageEditorColors)
    QML_VALUE_TYPE(imageEditorColors)
};

struct TextStyleValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::TextStyle)
    QML_VALUE_TYPE(textStyle)
};

} // namespace vintorra::qmlvalues
