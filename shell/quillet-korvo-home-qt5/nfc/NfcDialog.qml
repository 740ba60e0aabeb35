import QtQuick 2.6
import QtQuick.Window 2.2

// The NFC tag dialog: the tag's title and content as plain text; a URI can be opened. Emits
// hidden() when dismissed, and the agent then deletes the window.
Rectangle {
    id: dialog
    objectName: "nfcDialog"
    width: Screen.width
    height: Screen.height
    color: "#202830"

    property string title
    property string content
    property bool isUri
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
            text: "NFC tag"
            color: "#c0c8d0"
            font.pixelSize: 22
        }
        Text {
            objectName: "title"
            width: parent.width
            visible: dialog.title.length > 0
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 32
        }
        Text {
            objectName: "content"
            width: parent.width
            text: dialog.content
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: dialog.isUri ? "#80c0ff" : "white"
            font.pixelSize: 24
        }

        Rectangle {
            objectName: "open"
            visible: dialog.isUri
            width: parent.width
            height: 64
            radius: 8
            color: "#3a5570"
            Text { anchors.centerIn: parent; text: "Open"; color: "white"; font.pixelSize: 24 }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    Qt.openUrlExternally(dialog.content)
                    dialog.dismiss()
                }
            }
        }
        Rectangle {
            objectName: "close"
            width: parent.width
            height: 64
            radius: 8
            color: "#603a3a"
            Text { anchors.centerIn: parent; text: "Close"; color: "white"; font.pixelSize: 24 }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.dismiss()
            }
        }
    }
}
