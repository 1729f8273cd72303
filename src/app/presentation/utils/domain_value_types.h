#pragma once

#include "domain/entities/space.h"
#include "domain/entities/space_permissions.h"

#include <QObject>
#include <QtQml/qqml.h>

// The domain records that holders hand to views as values, made known to QML from here so the
// records stay free of QML: views read their properties, and qmllint can check those reads.
namespace vintorra::qmlvalues {

struct SpaceValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::Space)
    QML_ANONYMOUS
};

struct SpacePermissionsValueType {
    Q_GADGET
    QML_FOREIGN(vintorra::SpacePermissions)
    QML_ANONYMOUS
};

} // namespace vintorra::qmlvalues
