import QtQuick 2.6
import "../common"

Rectangle {
    objectName: "lockScreen"
    color: "black"
    Text {
        anchors.centerIn: parent
        text: fakeOperator
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
    }

    BackgroundLayer {}
}
