#pragma once

#include "domain/entities/message.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace vintorra {

// The one menu of actions on a message: which entries it shows for the actions its opener offers,
// where its panel goes, and what "copy" copies. The menu decides no rights: an action the list
// did not offer is simply not there.
namespace messagemenu {

struct Entry {
    QString value;      // "reply", … ; empty for a divider
    QString label;
    QString icon;       // Material icon name
    QString shortcut;   // display text only
    bool destructive = false;

    bool isDivider() const { return value.isEmpty(); }
    bool operator==(const Entry &) const = default;
};

// The actions offered for the message the menu is opened on.
struct Offer {
    bool addReaction = false;
    bool reply = false;
    bool thread = false;
    bool viewReactions = false;
    bool edit = false;
    bool remove = false;
    bool download = false;
    bool canStartThread = false;
    QString downloadLabel = QStringLiteral("Скачать");
    QString selectedText;
};

QList<Entry> entries(const Message &message, const Offer &offer);
// Whether a right click or long press on the row opens a menu at all.
bool rowOpensMenu(const Message &message);

// The text "copy" puts on the clipboard: the selection when there is one, else the message's
// Markdown source with its entities decoded.
QString copyText(const Message &message, const QString &selectedText);

// The panel's top-left corner for an anchor point: 8 pixels below it, moved left or up to end
// 8 pixels inside the overlay, and never closer than 8 pixels to its top-left.
QPointF placement(QPointF anchor, QSizeF panel, QSizeF overlay);
// The panel's width for its widest entry: a multiple of 8 between 180 and 320.
double panelWidth(double naturalWidth);

} // namespace messagemenu

} // namespace vintorra
