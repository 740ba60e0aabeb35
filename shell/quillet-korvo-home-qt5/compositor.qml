import QtQuick 2.6

// The compositor's layer over the home screen. An application window fills the screen while it is
// the current one; a newly shown window becomes current, and the switcher on the home screen makes
// another one current through compositor.activateWindow(). A swipe down from the top edge, or a
// tap on the handle there, goes back to the home screen and its switcher. Windows not shown are
// transparent and take no input rather than invisible: the switcher's live covers keep drawing
// them, and their clients keep getting their buffers back.
Item {
    id: layer
    objectName: "compositor"
    anchors.fill: parent
    z: 1000

    // The window shown, or null while the home screen shows.
    property Item current: null

    function show(window) {
        if (current && current !== window)
            setShown(current, false)
        current = window
        if (window)
            setShown(window, true)
    }
    function setShown(window, shown) {
        window.opacity = shown ? 1 : 0
        window.enabled = shown
    }

    Connections {
        target: compositor
        function onWindowAdded(window) {
            if (window.isOwnWindow)
                return
            layer.setShown(window, false)
            window.parent = applications
            window.anchors.fill = applications
            compositor.activateWindow(window.windowId)
        }
        function onWindowActivated(window) {
            if (window.parent === applications)
                layer.show(window)
        }
        function onWindowRemoved(window) {
            if (window === layer.current)
                layer.current = null
        }
    }

    Item {
        id: applications
        objectName: "applications"
        anchors.fill: parent
        opacity: layer.current !== null ? 1 : 0
        enabled: layer.current !== null
    }

    Rectangle {
        id: handle
        objectName: "homeHandle"
        visible: layer.current !== null
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        width: 120
        height: 24
        radius: 12
        color: "#80202830"

        Rectangle {
            anchors.centerIn: parent
            width: 48
            height: 4
            radius: 2
            color: "white"
        }
    }

    // The top edge: a tap on the handle or a downward swipe from anywhere along it.
    MouseArea {
        objectName: "topEdge"
        enabled: layer.current !== null
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: handle.height
        property real startY: 0
        onPressed: startY = mouse.y
        onReleased: {
            const swiped = mouse.y - startY > 48
            const tapped = handle.contains(mapToItem(handle, mouse.x, mouse.y))
            if (swiped || tapped)
                layer.show(null)
        }
    }
}
