import QtQuick 2.6
import com.korvo.quillet 0.1

// The installed applications, as the launcher's folder model arranges them (folders show their
// name). A tap starts an application into the compositor, with a placeholder in the switcher
// until its window shows, or brings its running window to the front.
Grid {
    id: grid
    objectName: "launcherGrid"

    // The PersistentSwitcherModel that gets the placeholders.
    property QtObject switcher: null
    property alias model: entries.model

    columns: 3
    spacing: 12

    // Applications started from here whose first window is still awaited: it is brought to the
    // front when it shows, as the user asked. Windows of other applications do not come forward
    // by themselves.
    property var awaited: []

    function launch(item) {
        const row = switcher.findCover(item)
        if (row >= 0 && compositor && compositor.activateWindow(switcher.windowId(row)))
            return
        if (!item.launchApplication())
            return
        // A retained cover of the application takes its new window; otherwise a placeholder does.
        if (row < 0) {
            switcher.append(item)
            switcher.setRetainCover(switcher.itemCount - 1, true)
        }
        awaited = awaited.filter(function (other) { return other !== item }).concat([item]).slice(-8)
    }

    // Once the switcher has matched the new window to its entry.
    function bringForwardIfAwaited(windowId) {
        for (var i = 0; i < awaited.length; ++i) {
            const row = switcher.findCover(awaited[i])
            if (row >= 0 && switcher.windowId(row) === windowId) {
                awaited = awaited.filter(function (other, index) { return index !== i })
                compositor.activateWindow(windowId)
                return
            }
        }
    }

    Connections {
        target: compositor
        function onWindowAdded(window) {
            if (grid.awaited.length > 0)
                Qt.callLater(grid.bringForwardIfAwaited, window.windowId)
        }
    }

    Repeater {
        id: entries
        model: LauncherFolderModel {
            objectName: "launcherModel"
        }
        delegate: Rectangle {
            objectName: "launcherEntry"
            readonly property QtObject entry: model.object
            readonly property bool application: entry.exec !== undefined
            width: (grid.width - grid.spacing * (grid.columns - 1)) / grid.columns
            height: 56
            radius: 8
            color: application ? "#304050" : "#283440"

            Text {
                anchors { fill: parent; margins: 8 }
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: parent.entry.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
            }
            MouseArea {
                anchors.fill: parent
                enabled: parent.application
                onClicked: grid.launch(parent.entry)
            }
        }
    }
}
