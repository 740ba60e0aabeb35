import QtQuick 2.6
import QtQuick.Window 2.2
import "../common"

Rectangle {
    id: topMenu
    objectName: "topMenu"
    color: "#303840"

    property int powerMenuRequests: 0

    // Called by the home program when the power key asks for the menu.
    function powerButtonTriggered() {
        powerMenuRequests++
        Window.window.raise()
    }

    Text {
        id: title
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 24 }
        text: "Top menu"
        color: "white"
        font.pixelSize: 28
    }

    // The top-menu shortcuts, each a settings entry; the last part of its path names it here.
    Column {
        objectName: "topMenuShortcuts"
        anchors { top: title.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 6

        Repeater {
            model: topMenuShortcuts && topMenuShortcuts.value ? topMenuShortcuts.value : []
            delegate: Text {
                objectName: "topMenuShortcut"
                width: parent.width
                elide: Text.ElideLeft
                text: modelData
                textFormat: Text.PlainText
                color: "#c0c8d0"
                font.pixelSize: 20
            }
        }
    }

    BackgroundLayer {}
}
