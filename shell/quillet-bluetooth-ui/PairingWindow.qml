import QtQuick 2.6
import QtQuick.Window 2.2
import Velmora.Quillet 1.0

// One step of a pairing: a PIN or passkey to enter, a passkey or PIN to show or compare, or a
// device or service to authorise. The device's name is the device's own text, shown plain and
// on one line, so that it can neither push the buttons off the screen nor pass for the dialog's
// own lines.
SystemDialogWindow {
    id: window

    property string address
    property string deviceName
    property int action
    property string passkey
    property int requestId: -1
    property alias enteredText: input.text

    readonly property bool entersText: action === BluetoothSystemAgent.EnterPasskey
                                       || action === BluetoothSystemAgent.EnterPin
    readonly property bool expectsAnswer: requestId >= 0

    // requestId, error (0 accepted, 3 rejected) and the text entered.
    signal answered(int requestId, int error, string answer)

    function accept() {
        answered(requestId, 0, entersText ? input.text : "")
        close()
    }
    function reject() {
        answered(requestId, 3, "")
        close()
    }

    function describe() {
        switch (action) {
        //% "Enter the passkey shown on the device"
        case BluetoothSystemAgent.EnterPasskey: return qsTrId("quillet-bluetooth-enter_passkey")
        //% "Enter the device's PIN"
        case BluetoothSystemAgent.EnterPin: return qsTrId("quillet-bluetooth-enter_pin")
        //% "Does the device show this passkey?"
        case BluetoothSystemAgent.Compare: return qsTrId("quillet-bluetooth-compare")
        //% "Enter this passkey on the device"
        case BluetoothSystemAgent.DisplayPasskey: return qsTrId("quillet-bluetooth-display_passkey")
        //% "Enter this PIN on the device"
        case BluetoothSystemAgent.DisplayPin: return qsTrId("quillet-bluetooth-display_pin")
        //% "Allow the device to pair?"
        case BluetoothSystemAgent.Authorize: return qsTrId("quillet-bluetooth-authorize")
        //% "Allow the device to use this service?"
        default: return qsTrId("quillet-bluetooth-authorize_service")
        }
    }

    title: "bluetoothPairing"
    width: Screen.width
    height: Screen.height
    color: "#202020"

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Text {
            objectName: "deviceName"
            width: parent.width
            text: window.deviceName !== "" ? window.deviceName : window.address
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 28
        }
        Text {
            objectName: "description"
            width: parent.width
            text: window.describe()
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 18
        }
        Text {
            objectName: "passkey"
            visible: window.passkey !== ""
            width: parent.width
            text: window.passkey
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 36
        }
        Rectangle {
            visible: window.entersText
            width: parent.width
            height: 48
            color: "#404040"
            TextInput {
                id: input
                objectName: "input"
                anchors.fill: parent
                anchors.margins: 8
                color: "white"
                font.pixelSize: 24
                focus: window.entersText
                inputMethodHints: window.action === BluetoothSystemAgent.EnterPasskey ? Qt.ImhDigitsOnly : Qt.ImhNone
                maximumLength: window.action === BluetoothSystemAgent.EnterPasskey ? 6 : 16
            }
        }
        Row {
            spacing: 12
            DialogButton {
                objectName: "acceptButton"
                visible: window.expectsAnswer
                //% "Accept"
                text: qsTrId("quillet-bluetooth-accept")
                onClicked: window.accept()
            }
            DialogButton {
                objectName: "rejectButton"
                //% "Cancel"
                text: window.expectsAnswer ? qsTrId("quillet-bluetooth-reject")
                                           //% "Close"
                                           : qsTrId("quillet-bluetooth-close")
                onClicked: window.expectsAnswer ? window.reject() : window.close()
            }
        }
    }
}
