#pragma once

#include "presentation/widgets/messages/timeline_model.h"

#include "qml_harness.h"

#include <QQuickItem>
#include <QSize>

namespace vintorra::testing {

// A timeline's rows in the harness's window as the message list lays them out (newest at the bottom,
// row views reused), over `rows`; null when it did not load (the harness's errors say why). The
// list is named "list".
inline QQuickItem *showTimelineRows(QmlHarness &harness, TimelineModel &rows, QSize size = {900, 700}) {
    QQuickItem *root = harness.loadInline(
        "Rectangle { color: Theme.components.pageBackground\n"
        "  property TimelineModel rows\n"
        "  MessagesPanelModel { id: panelModel }\n"
        "  ListView { objectName: \"list\"; anchors.fill: parent; verticalLayoutDirection: ListView.BottomToTop\n"
        "    model: parent.rows; reuseItems: true; cacheBuffer: 400\n"
        "    delegate: MessageBubble { width: ListView.view.width; panel: panelModel } } }",
        size);
    if (root) root->setProperty("rows", QVariant::fromValue(&rows));
    return root;
}

} // namespace vintorra::testing
