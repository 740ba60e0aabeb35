import QtQuick 2.6
import "../common"

Rectangle {
    objectName: "events"
    color: "#182028"
    Text {
        anchors.centerIn: parent
        text: "Events"
        color: "white"
        font.pixelSize: 28
    }

    BackgroundLayer {}
}
