import QtQuick 2.6
import QtQuick.Window 2.2
import Velmora.Quillet 1.0

// A terms prompt: the configuration's "title" and "text", accepted or declined by the user.
// Either answer ends the pending state of the terms.
SystemDialogWindow {
    id: window

    property var promptConfig: ({})

    signal accepted()
    signal declined()

    function answer(accepted) {
        if (accepted)
            window.accepted()
        else
            window.declined()
        window.close()
        window.destroy()
    }

    title: "termsPrompt"
    width: Screen.width
    height: Screen.height
    color: "#202020"

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Text {
            objectName: "termsTitle"
            width: parent.width
            text: window.promptConfig.title !== undefined ? String(window.promptConfig.title) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 28
        }
        Text {
            objectName: "termsText"
            width: parent.width
            text: window.promptConfig.text !== undefined ? String(window.promptConfig.text) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 18
        }
        Row {
            spacing: 16
            PromptButton {
                objectName: "acceptButton"
                //% "Accept"
                text: qsTrId("quillet-windowprompt-accept")
                onClicked: window.answer(true)
            }
            PromptButton {
                objectName: "declineButton"
                //% "Decline"
                text: qsTrId("quillet-windowprompt-decline")
                onClicked: window.answer(false)
            }
        }
    }
}
