import QtQuick 2.6
import com.korvo.quillet 0.1

// Asks for the code of the SIM that the PIN query agent publishes, or lets the user skip it.
// The reference shell enters no codes itself: a device's shell sends them to its modem stack.
Rectangle {
    id: view
    objectName: "pinQueryView"
    color: "#101820"
    visible: false

    Component.onCompleted: PinQueryAgent.enabled = true

    Connections {
        target: PinQueryAgent
        function onShowSimPinInput() { view.visible = true }
        function onSimPinRequiredChanged() {
            if (!PinQueryAgent.simPinRequired)
                view.visible = false
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 24

        Text {
            objectName: "simName"
            width: parent.width
            text: PinQueryAgent.simName.length > 0 ? PinQueryAgent.simName : "SIM"
            textFormat: Text.PlainText
            color: "#c0c8d0"
            font.pixelSize: 24
        }
        Text {
            objectName: "codeKind"
            width: parent.width
            text: PinQueryAgent.simPinType === "puk" ? "Enter PUK code" : "Enter PIN code"
            color: "white"
            font.pixelSize: 32
        }
        Rectangle {
            objectName: "skipButton"
            width: 200; height: 64
            color: "#404850"
            Text { anchors.centerIn: parent; text: "Skip"; color: "white"; font.pixelSize: 24 }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (PinQueryAgent.skipSimPin()) {
                        view.visible = false
                        PinQueryAgent.simPinCompleted = true
                    }
                }
            }
        }
    }
}
