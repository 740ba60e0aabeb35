import QtQuick 2.6
import QtQuick.Window 2.2
import "../common"

Rectangle {
    id: topMenu
    objectName: "topMenu"
    color: "#303840"

    property int powerMenuRequests: 0

    // Called by the home program when the power key asks for the menu.
    function powerButtonTriggered() {
        powerMenuRequests++
        Window.window.raise()
    }

    Text {
        anchors.centerIn: parent
        text: "Top menu"
        color: "white"
        font.pixelSize: 28
    }

    BackgroundLayer {}
}
