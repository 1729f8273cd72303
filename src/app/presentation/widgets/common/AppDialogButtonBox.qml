import QtQuick
import QtQuick.Controls.Basic

// The buttons of the app's confirmation dialogs: the dismissing one first, the action last, on every
// platform. The platform's own order would put the action first on Windows and under KDE, so the
// same dialog would read "Удалить Отмена" there and "Отмена Удалить" elsewhere.
DialogButtonBox {
    // The layout names come from the platform dialog helper: the engine resolves them on the type,
    // the linter of Qt 6.4 does not, and none of its categories covers this one line alone.
    buttonLayout: DialogButtonBox.GnomeLayout // qmllint disable
}
