import QtQuick 2.6
import QtQuick.Window 2.2
import Velmora.Quillet 1.0

// A newly attached storage device: its label, vendor, model, size, and whether it can be
// mounted or is encrypted. Everything shown comes from the device and is plain text.
SystemDialogWindow {
    id: window

    property var device: ({})

    function textOf(value) {
        return value !== undefined && value !== null ? String(value) : ""
    }

    // Bytes in the largest unit that keeps a number of at least one, one decimal.
    function humanSize(bytes) {
        var units = ["B", "kB", "MB", "GB", "TB", "PB"]
        var value = Number(bytes) || 0
        var unit = 0
        while (value >= 1000 && unit < units.length - 1) {
            value /= 1000
            ++unit
        }
        return (unit === 0 ? value.toFixed(0) : value.toFixed(1)) + " " + units[unit]
    }

    title: "storageDevicePrompt"
    width: Screen.width
    height: Screen.height
    color: "#202020"

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Text {
            objectName: "deviceLabel"
            width: parent.width
            text: window.textOf(window.device.label)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 28
        }
        Text {
            objectName: "deviceName"
            width: parent.width
            text: (window.textOf(window.device.vendor) + " " + window.textOf(window.device.model)).trim()
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 18
        }
        Text {
            objectName: "deviceSize"
            text: window.humanSize(window.device.size)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
        Text {
            objectName: "deviceState"
            width: parent.width
            //% "Encrypted"
            text: window.device.encrypted ? qsTrId("quillet-windowprompt-encrypted")
                                            //% "Ready to use"
                                          : window.device.mountable ? qsTrId("quillet-windowprompt-mountable")
                                                                      //% "Cannot be used"
                                                                    : qsTrId("quillet-windowprompt-not_mountable")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
        PromptButton {
            objectName: "closeButton"
            //% "Close"
            text: qsTrId("quillet-windowprompt-close")
            onClicked: {
                window.close()
                window.destroy()
            }
        }
    }
}
