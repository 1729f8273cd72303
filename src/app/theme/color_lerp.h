#pragma once

#include <QColor>
#include <QMetaObject>
#include <QMetaProperty>

namespace vintorra {

// Linear interpolation per channel (alpha, red, green, blue): t = 0 gives `a`, t = 1 gives `b`.
QColor lerpColor(const QColor &a, const QColor &b, double t);

// Interpolates every QColor property of a Q_GADGET colour set, for theme transitions.
template <typename Gadget>
Gadget lerpColorSet(const Gadget &a, const Gadget &b, double t) {
    Gadget out = a;
    const QMetaObject &meta = Gadget::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.metaType() != QMetaType::fromType<QColor>()) continue;
        const QColor from = property.readOnGadget(&a).template value<QColor>();
        const QColor to = property.readOnGadget(&b).template value<QColor>();
        property.writeOnGadget(&out, lerpColor(from, to, t));
    }
    return out;
}

} // namespace vintorra
