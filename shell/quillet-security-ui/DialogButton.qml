import QtQuick 2.6

Rectangle {
    id: button

    property alias text: label.text
    signal clicked()

    width: 160
    height: 48
    radius: 4
    color: enabled ? (area.pressed ? "#606060" : "#404040") : "#2a2a2a"

    Text {
        id: label
        anchors.centerIn: parent
        color: button.enabled ? "white" : "#808080"
        textFormat: Text.PlainText
    }

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: if (button.enabled) button.clicked()
    }
}
