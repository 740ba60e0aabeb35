import QtQuick 2.6
import QtQuick.Window 2.2
import Velmora.Quillet 1.0

// The device lock's security-code prompt: a masked digit entry passed to the device lock, with
// the lock's feedback and errors.
SystemDialogWindow {
    id: window

    property QtObject agent
    property string feedbackText: ""

    title: "securityCodeDialog"
    width: Screen.width
    height: Screen.height
    color: "#101010"

    Connections {
        target: window.agent
        function onReset() { code.text = ""; window.feedbackText = "" }
        function onShow() { window.showFullScreen() }
        function onHide() { code.text = ""; window.hide() }
        function onFeedback(feedback, data) {
            code.text = ""
            window.feedbackText = feedback === 1 ? "Incorrect security code"
                                : data.attemptsRemaining !== undefined ? "Attempts left: " + data.attemptsRemaining : ""
        }
        function onError(error) { window.feedbackText = "Security code entry is not available" }
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        Text {
            objectName: "feedback"
            color: "white"
            textFormat: Text.PlainText
            text: window.feedbackText
        }

        Rectangle {
            width: 320
            height: 48
            color: "#303030"

            TextInput {
                id: code
                objectName: "codeInput"
                anchors.fill: parent
                anchors.margins: 8
                color: "white"
                font.pixelSize: 24
                echoMode: TextInput.Password
                passwordCharacter: "\u2022"
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                validator: RegExpValidator { regExp: /[0-9]*/ }
                onAccepted: enter.clicked()
            }
        }

        Row {
            spacing: 16
            DialogButton {
                id: enter
                objectName: "enterButton"
                text: "Enter"
                enabled: code.text.length > 0
                onClicked: { window.agent.enterSecurityCode(code.text); code.text = "" }
            }
            DialogButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: window.agent.cancel()
            }
        }
    }
}
