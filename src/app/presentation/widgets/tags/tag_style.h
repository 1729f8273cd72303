#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// The tag views' colour and icon readings for QML (see tag_view_rules.h).
class TagStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList iconSet READ iconSet CONSTANT)
public:
    using QObject::QObject;
    Q_INVOKABLE QColor chipColor(const QString &color) const;
    Q_INVOKABLE QColor iconAccent(const QString &color) const;
    Q_INVOKABLE QString iconPicture(const QString &key) const;
    Q_INVOKABLE bool isChosenColor(const QString &entry, const QString &chosen) const;
    QVariantList iconSet() const;
};

} // namespace vintorra
