import QtQuick 2.6
import com.korvo.quillet 0.1
import "../common"

Rectangle {
    objectName: "lockScreen"
    color: "black"
    Text {
        anchors.centerIn: parent
        text: fakeOperator
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
    }

    // The user's applications on the lock screen: icon and name of each launcher item.
    Shortcuts {
        id: shortcuts
    }
    Row {
        objectName: "lockScreenShortcuts"
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 48 }
        spacing: 32

        Repeater {
            model: shortcuts.lockscreenShortcuts
            delegate: Column {
                property QtObject launcher: shortcuts.isDesktopFile(modelData) ? shortcuts.itemForFilePath(modelData) : null
                objectName: "lockScreenShortcut"
                visible: launcher !== null
                width: 96
                spacing: 8

                Image {
                    objectName: "lockScreenShortcutIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    sourceSize { width: 64; height: 64 }
                    source: launcher && launcher.iconId.charAt(0) === "/" ? "file://" + launcher.iconId : ""
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "#405060"
                        visible: parent.status !== Image.Ready
                    }
                }
                Text {
                    objectName: "lockScreenShortcutName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: launcher ? launcher.title : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                }
            }
        }
    }

    BackgroundLayer {}
}
