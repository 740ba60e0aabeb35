import QtQuick 2.6
import com.korvo.quillet 0.1
import Velmora.Quillet 1.0
import "notifications"
import "sim"
import "statusarea"
import "switcher"
import "launcher"

// The home window: a clock, the operator name, notifications, the switcher and the launcher.
Rectangle {
    id: home
    objectName: "home"
    color: "#202830"

    property date now: new Date()

    Timer {
        interval: 1000
        running: true
        repeat: true
        onTriggered: home.now = new Date()
    }

    StatusIndicators {
        objectName: "statusIndicators"
        anchors { top: parent.top; right: parent.right; margins: 24 }
    }

    Column {
        id: header
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: 24 }
        spacing: 4

        Text {
            objectName: "clock"
            text: Qt.formatTime(home.now, "hh:mm")
            color: "white"
            font.pixelSize: 72
        }
        Text {
            objectName: "date"
            text: Qt.formatDate(home.now, Qt.DefaultLocaleLongDate)
            color: "#c0c8d0"
            font.pixelSize: 22
        }
        Text {
            objectName: "operator"
            text: fakeOperator.length > 0 ? fakeOperator : "No operator"
            textFormat: Text.PlainText
            color: "#c0c8d0"
            font.pixelSize: 22
        }
    }

    KorvoNotificationGroupModel {
        id: notificationGroups
        objectName: "notificationGroups"
        sourceModel: KorvoNotificationListModel {}
        groupProperty: "category"
    }

    Column {
        id: content
        objectName: "content"
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: applicationsArea.top; margins: 24 }
        spacing: 12

        Repeater {
            model: notificationGroups
            delegate: NotificationGroupItem {
                group: model.object
                width: content.width
            }
        }
    }

    // The application switcher: one live cover per application window, kept as a still image when
    // asked, each with the actions its application publishes for its cover; below it, the
    // installed applications. The compositor's layer shows the windows over all of this.
    PersistentSwitcherModel {
        id: switcher
        objectName: "switcher"
        model: SwitcherModel {}
    }

    Column {
        id: applicationsArea
        anchors { left: parent.left; right: parent.right; bottom: keyboardButton.top; margins: 24 }
        spacing: 12

        Flow {
            id: switcherGrid
            objectName: "switcherGrid"
            width: parent.width
            spacing: 12

            Repeater {
                model: switcher
                delegate: SwitcherCover {
                    windowId: model.window
                    running: model.running
                    title: model.title
                    launcherItem: model.launcherItem
                    onLaunchRequested: launcherGrid.launch(launcherItem)
                }
            }
        }

        Flickable {
            objectName: "launcherArea"
            width: parent.width
            height: Math.min(launcherGrid.height, 3 * 56 + 2 * 12)
            contentHeight: launcherGrid.height
            clip: true

            LauncherGrid {
                id: launcherGrid
                width: parent.width
                switcher: switcher
            }
        }
    }

    // A dial request from a Bluetooth hands-free device; this shell has no dialler, so it shows
    // the number until the next one.
    VoicecallAgent {
        onDialNumber: dialRequest.text = "Dial request: " + number
    }
    Text {
        id: dialRequest
        objectName: "dialRequest"
        anchors { bottom: parent.bottom; left: parent.left; margins: 24 }
        textFormat: Text.PlainText
        color: "#c0c8d0"
        font.pixelSize: 22
    }

    // A three-finger drag down pulls a shade over the home screen as far as the fingers go.
    MultiPointTouchDrag {
        id: threeFingerDrag
        objectName: "threeFingerDrag"
        fingers: 3
        direction: MultiPointTouchDrag.Vertical
        orientation: Qt.PortraitOrientation
    }
    Rectangle {
        objectName: "threeFingerShade"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        visible: threeFingerDrag.active
        height: Math.max(0, -threeFingerDrag.delta) * home.height
        color: "#a0405060"
        Text {
            anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 12 }
            text: "Three-finger drag"
            color: "white"
            font.pixelSize: 22
        }
    }

    // A button that opens the reference keyboard over the bottom of the screen, with the keys
    // typed so far above it. The keyboard is created on first use, so its sound connection is too.
    Rectangle {
        id: keyboardButton
        objectName: "keyboardButton"
        anchors { bottom: parent.bottom; right: parent.right; margins: 24 }
        visible: !keyboardLoader.active || !keyboardLoader.item.visible
        width: 160
        height: 56
        radius: 8
        color: "#405060"
        Text {
            anchors.centerIn: parent
            text: "Keyboard"
            color: "white"
            font.pixelSize: 22
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                keyboardLoader.active = true
                keyboardLoader.item.visible = true
            }
        }
    }
    Text {
        id: typedText
        objectName: "typedText"
        anchors { bottom: keyboardLoader.top; left: parent.left; right: parent.right; margins: 24 }
        visible: keyboardLoader.active && keyboardLoader.item.visible
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
    }
    Loader {
        id: keyboardLoader
        objectName: "keyboardLoader"
        active: false
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        source: "keyboard/ReferenceKeyboard.qml"
    }
    Connections {
        target: keyboardLoader.item
        ignoreUnknownSignals: true
        function onKeyClicked(text) { typedText.text += text }
    }

    PinQueryView {
        anchors.fill: parent
    }

    // An edge swipe from the right reveals a panel with the date; a swipe far enough keeps it
    // open until it is tapped.
    PeekFilter {
        id: peek
        objectName: "peekFilter"
        rightEnabled: true
        onGestureTriggered: peekPanel.open = true
    }
    Rectangle {
        id: peekPanel
        objectName: "peekPanel"
        property bool open: false
        width: home.width / 2
        height: home.height
        x: home.width - width * (open ? 1 : peek.progress)
        visible: open || peek.active
        color: "#303840"

        Text {
            anchors.centerIn: parent
            text: Qt.formatDate(home.now, Qt.DefaultLocaleLongDate)
            color: "white"
            font.pixelSize: 22
        }
        MouseArea {
            anchors.fill: parent
            onClicked: peekPanel.open = false
        }
    }
}
