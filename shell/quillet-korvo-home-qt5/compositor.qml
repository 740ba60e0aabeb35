import QtQuick 2.6

// The compositor's layer over the home screen. An application window fills the screen while it is
// the current one. A newly shown window becomes current only when its application is the one in
// front (a dialog it opens); a window of another application is announced by a hint,
// and comes forward when the user taps it, picks it in the switcher or launched it (the launcher
// makes it current through compositor.activateWindow()). A system dialog (a window with a
// category: the security, storage and Bluetooth prompts) comes forward at once, and when it goes
// the window it covered comes back. A swipe down from the top edge, or a
// tap on the handle there, goes back to the home screen and its switcher. Windows not shown are
// transparent and take no input rather than invisible: the switcher's live covers keep drawing
// them. While an application window is shown the home screen under it is not drawn at all, so
// its covers are off screen and their clients are asked for no frames; a system dialog shows over
// the home screen.
Item {
    id: layer
    objectName: "compositor"
    anchors.fill: parent
    z: 1000

    // The window shown, or null while the home screen shows.
    property Item current: null
    // Window ids in the order they were last shown, the latest last.
    property var shownOrder: []
    // The process of the application in front: that of the current window, kept while the
    // application replaces its window, 0 once the home screen is brought back.
    property int frontProcess: 0
    // A window of an application in the background that has just shown itself.
    property Item announced: null
    // For each system dialog shown, by its id: the window it covered (null for the home screen).
    property var covered: ({})

    function show(window) {
        if (current && current !== window)
            setShown(current, false)
        current = window
        frontProcess = window ? window.processId : 0
        if (!window)
            return
        setShown(window, true)
        shownOrder = shownOrder.filter(function (id) { return id !== window.windowId }).concat([window.windowId])
    }
    function setShown(window, shown) {
        window.opacity = shown ? 1 : 0
        window.enabled = shown
    }

    // Whether an application window hides the home screen: every item of the home window but
    // this layer.
    readonly property bool homeHidden: current !== null && current.category === ""
    onHomeHiddenChanged: {
        const siblings = layer.parent ? layer.parent.children : []
        for (var i = 0; i < siblings.length; ++i) {
            if (siblings[i] !== layer)
                siblings[i].visible = !layer.homeHidden
        }
    }

    Connections {
        target: compositor
        function onWindowAdded(window) {
            if (window.isOwnWindow)
                return
            layer.setShown(window, false)
            window.parent = applications
            window.anchors.fill = applications
            if (window.category !== "") {
                layer.covered[window.windowId] = layer.current
                compositor.activateWindow(window.windowId)
            } else if (layer.frontProcess !== 0 && window.processId === layer.frontProcess) {
                compositor.activateWindow(window.windowId)
            } else {
                layer.announced = window
            }
        }
        function onWindowActivated(window) {
            if (window === layer.announced)
                layer.announced = null
            if (window.parent === applications)
                layer.show(window)
        }
        // When the window shown goes, the one a system dialog covered comes back, or else the one
        // its application showed before it (the main window under a closed dialog); otherwise
        // the home screen does.
        function onWindowRemoved(window) {
            if (window === layer.announced)
                layer.announced = null
            layer.shownOrder = layer.shownOrder.filter(function (id) { return id !== window.windowId })
            const under = layer.covered[window.windowId]
            delete layer.covered[window.windowId]
            if (window !== layer.current)
                return
            layer.current = null
            if (under !== undefined) {
                if (under && compositor.windowForId(under.windowId) === under)
                    compositor.activateWindow(under.windowId)
                return
            }
            for (var i = layer.shownOrder.length - 1; i >= 0; --i) {
                const previous = compositor.windowForId(layer.shownOrder[i])
                if (previous && previous.processId === window.processId) {
                    compositor.activateWindow(previous.windowId)
                    return
                }
            }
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

    // The hint of a window that showed itself in the background; a tap brings it forward.
    Rectangle {
        objectName: "announcedHint"
        visible: layer.announced !== null
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 24 }
        width: Math.min(parent.width - 48, 480)
        height: 48
        radius: 24
        color: "#e0304050"

        Text {
            anchors { fill: parent; margins: 12 }
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            text: layer.announced ? layer.announced.title : ""
        }
        MouseArea {
            anchors.fill: parent
            onClicked: compositor.activateWindow(layer.announced.windowId)
        }
        Timer {
            running: parent.visible
            interval: 5000
            onTriggered: layer.announced = null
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
