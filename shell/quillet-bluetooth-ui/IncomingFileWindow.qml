import QtQuick 2.6
import QtQuick.Window 2.2
import Velmora.Quillet 1.0

// A file another device wants to send, under the name it will be stored as: the sender's text
// cleaned, shown plain and on one line.
SystemDialogWindow {
    id: window

    property string transferPath
    property string fileName
    property double fileSize

    signal answered(bool accept)

    // Bytes in the largest unit that keeps a number of at least one, one decimal.
    function humanSize(bytes) {
        var units = ["B", "kB", "MB", "GB", "TB"]
        var value = Number(bytes) || 0
        var unit = 0
        while (value >= 1000 && unit < units.length - 1) {
            value /= 1000
            ++unit
        }
        return (unit === 0 ? value.toFixed(0) : value.toFixed(1)) + " " + units[unit]
    }

    title: "bluetoothIncomingFile"
    width: Screen.width
    height: Screen.height
    color: "#202020"

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Text {
            width: parent.width
            //% "Receive this file?"
            text: qsTrId("quillet-bluetooth-receive_file")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
        Text {
            objectName: "fileName"
            width: parent.width
            text: window.fileName
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideMiddle
            color: "white"
            font.pixelSize: 28
        }
        Text {
            objectName: "fileSize"
            text: window.humanSize(window.fileSize)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
        Row {
            spacing: 12
            DialogButton {
                objectName: "acceptButton"
                text: qsTrId("quillet-bluetooth-accept")
                onClicked: { window.answered(true); window.close() }
            }
            DialogButton {
                objectName: "rejectButton"
                text: qsTrId("quillet-bluetooth-reject")
                onClicked: { window.answered(false); window.close() }
            }
        }
    }
}
