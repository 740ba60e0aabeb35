import QtQuick 2.6
import QtQuick.Window 2.2
import Velmora.Quillet 1.0
import Velmora.Quillet.Security 1.0

// The password dialog: create, repeat or enter a password for the request the agent shows,
// with the strength of a new password while it is typed. What is typed is always masked,
// whatever echo the request asks for, and the message is plain text.
SystemDialogWindow {
    id: window

    property PasswordAgent agent
    // "create", "repeat" or "confirm": the step the agent asked for last.
    property string step: "confirm"
    property string error: ""

    title: "passwordAgentDialog"
    width: Screen.width
    height: Screen.height
    color: "#202020"

    function present(newStep, newError) {
        step = newStep
        error = newError
        input.text = ""
        input.forceActiveFocus()
    }

    Connections {
        target: window.agent
        function onShow() { window.showFullScreen() }
        function onHide() { window.hide() }
        function onCreatePassword(error) { window.present("create", error) }
        function onRepeatPassword(error) { window.present("repeat", error) }
        function onConfirmPassword(error) { window.present("confirm", error) }
        function onClearPassword(error) { input.text = ""; window.error = error }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Text {
            objectName: "message"
            width: parent.width
            color: "white"
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: window.agent ? window.agent.message : ""
        }

        Text {
            objectName: "prompt"
            color: "#c0c0c0"
            textFormat: Text.PlainText
            text: !window.agent ? ""
                : window.step === "create" ? window.agent.enterNewPasswordText
                : window.step === "repeat" ? window.agent.repeatNewPasswordText
                : window.agent.enterCurrentPasswordText
        }

        Rectangle {
            width: parent.width
            height: 48
            color: "#303030"

            TextInput {
                id: input
                objectName: "passwordInput"
                anchors.fill: parent
                anchors.margins: 8
                color: "white"
                font.pixelSize: 24
                echoMode: TextInput.Password
                passwordCharacter: "\u2022"
                maximumLength: window.agent ? window.agent.maximumLength : 1000
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                  | (window.agent && window.agent.allowedCharacters === PasswordAgent.NumericCharacters
                                     ? Qt.ImhDigitsOnly : Qt.ImhNone)
                onTextChanged: if (window.step === "create" && window.agent) window.agent.assessNewPassword(text)
                onAccepted: accept.clicked()
            }
        }

        // Strength of a new password, as a bar of five steps.
        Row {
            objectName: "strength"
            visible: window.step === "create"
            spacing: 4
            Repeater {
                model: 5
                Rectangle {
                    width: 40
                    height: 6
                    color: window.agent && window.agent.strength > index ? "#60c060" : "#505050"
                }
            }
        }

        Text {
            objectName: "hint"
            visible: window.step === "create"
            color: "#c0c0c0"
            textFormat: Text.PlainText
            text: window.agent ? window.agent.hint : ""
        }

        Text {
            objectName: "error"
            color: "#ff8080"
            textFormat: Text.PlainText
            text: window.error
        }

        Row {
            spacing: 16
            DialogButton {
                id: accept
                objectName: "acceptButton"
                enabled: window.agent && window.agent.status === PasswordAgent.ExpectingPassword
                         && input.text.length >= window.agent.minimumLength
                text: !window.agent ? "" : window.step === "confirm" ? window.agent.acceptText : window.agent.acceptNewPasswordText
                onClicked: window.agent.submitPassword(input.text)
            }
            DialogButton {
                objectName: "cancelButton"
                text: !window.agent ? "" : window.step === "confirm" ? window.agent.cancelText : window.agent.cancelNewPasswordText
                onClicked: window.agent.cancel()
            }
        }
    }
}
