import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The page stack the Navigator drives: the root window holds one, and so can any host that needs
// the application's pages as the user reaches them.
StackView {
    id: stack
    objectName: "rootStack"
    // What the page on top keeps free of notices at its bottom edge (its `noticeClearance`).
    // (Read through Object(): only some pages declare it.)
    readonly property real noticeClearance: currentItem ? Number(Object(currentItem).noticeClearance) || 0 : 0
    // The room a shown notice takes above that clearance (its host's `noticeRoom`); pages read it
    // through StackView.view.
    property real noticeRoom: 0
    // The start screens replace each other at once.
    pushEnter: null
    pushExit: null
    popEnter: null
    popExit: null
    replaceEnter: null
    replaceExit: null

    PageSweeper { id: sweeper }

    Connections {
        target: Navigator
        function onStackRequested(keep, url, properties) {
            if (keep < stack.depth) sweeper.pagesLeft()
            if (url.toString().length === 0) {
                if (keep > 0 && keep < stack.depth) stack.pop(stack.get(keep - 1))
            } else if (keep >= stack.depth) {
                stack.push(url, properties)
            } else if (keep === 0) {
                stack.replace(null, url, properties)
            } else {
                // StackView replaces the target item too, so the target is the first page that goes.
                stack.replace(stack.get(keep), url, properties)
            }
        }
    }
}
