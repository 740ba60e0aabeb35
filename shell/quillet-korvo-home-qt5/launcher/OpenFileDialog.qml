import QtQuick 2.6
import QtQuick.Window 2.2

// The open-file chooser: the file or link, then one row per application that can open it.
// Emits hidden() when done, and the agent then deletes the window.
Rectangle {
    id: dialog
    objectName: "openFileDialog"
    width: Screen.width
    height: Screen.height
    color: "#202830"

    property bool shouldBeVisible

    signal hidden()

    function dismiss() {
        shouldBeVisible = false
        hidden()
    }

    Column {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
        spacing: 12

        Text {
            text: "Open with"
            color: "#c0c8d0"
            font.pixelSize: 22
        }
        Text {
            objectName: "displayName"
            width: parent.width
            // A file name or link from elsewhere: plain text.
            text: openFileModel.displayName
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: "white"
            font.pixelSize: 28
        }

        Repeater {
            objectName: "handlers"
            model: openFileModel

            Rectangle {
                width: parent.width
                height: 64
                radius: 8
                color: handlerArea.pressed ? "#506070" : "#3a4550"

                Text {
                    anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 16 }
                    text: model.actionName
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 24
                }
                MouseArea {
                    id: handlerArea
                    anchors.fill: parent
                    onClicked: {
                        openFileModel.open(index)
                        dialog.dismiss()
                    }
                }
            }
        }

        Rectangle {
            objectName: "cancel"
            width: parent.width
            height: 64
            radius: 8
            color: "#603a3a"
            Text { anchors.centerIn: parent; text: "Cancel"; color: "white"; font.pixelSize: 24 }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.dismiss()
            }
        }
    }
}
