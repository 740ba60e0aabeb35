import QtQuick 2.6
import "../common"

Rectangle {
    objectName: "launcher"
    color: "#101418"
    Text {
        anchors.centerIn: parent
        text: "Launcher"
        color: "white"
        font.pixelSize: 28
    }

    BackgroundLayer {}
}
