import QtQuick 2.6

// The USB mode dialog: the modes usb_moded offers, one row each; choosing one asks for it.
Rectangle {
    id: dialog
    objectName: "usbModeDialog"
    width: initialSize.width
    height: initialSize.height
    color: "#202830"

    function choose(mode) {
        usbModeAgent.setMode(mode)
    }

    Column {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
        spacing: 12

        Text {
            text: "Connect USB as"
            color: "white"
            font.pixelSize: 32
        }

        Repeater {
            objectName: "modes"
            // The daemon's client goes before this window when the home program ends.
            model: USBMode ? USBMode.availableModes : []

            Rectangle {
                width: parent.width
                height: 64
                radius: 8
                color: modeArea.pressed ? "#506070" : "#3a4550"

                Text {
                    anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 16 }
                    // Mode names come from the daemon: shown as plain text.
                    text: modelData
                    textFormat: Text.PlainText
                    color: USBMode && modelData === USBMode.currentMode ? "#80c0ff" : "white"
                    font.pixelSize: 24
                }
                MouseArea {
                    id: modeArea
                    anchors.fill: parent
                    onClicked: dialog.choose(modelData)
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 64
            radius: 8
            color: "#603a3a"

            Text {
                anchors.centerIn: parent
                text: "Cancel"
                color: "white"
                font.pixelSize: 24
            }
            MouseArea {
                anchors.fill: parent
                onClicked: usbModeAgent.windowVisible = false
            }
        }
    }
}
