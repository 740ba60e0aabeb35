import QtQuick 2.6

Rectangle {
    id: button

    property alias text: label.text
    signal clicked()

    width: Math.max(120, label.implicitWidth + 32)
    height: 48
    radius: 6
    color: area.pressed ? "#606060" : "#404040"

    Text {
        id: label
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 18
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
