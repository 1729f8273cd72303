import QtQuick
import Vintorra

// The root of a bot content kind's view: what the bot content place of a message row hands every
// such view. The place gives it the row's width; the view's height follows its content.
Item {
    property botContentPart part
    property string messageId: ""
}
