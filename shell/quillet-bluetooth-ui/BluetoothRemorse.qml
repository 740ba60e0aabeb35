import QtQuick 2.6

// The countdown before Bluetooth is switched off: a banner at the top with a running count;
// tapping it keeps Bluetooth on. Only the banner takes input.
Item {
    id: remorse

    property int seconds: 5
    property int remaining: seconds

    signal canceled()
    signal triggered()
    signal mask(int x, int y, int width, int height)

    function execute() {
        remaining = seconds
        countdown.restart()
        mask(banner.x, banner.y, banner.width, banner.height)
    }
    function cancel() {
        if (!countdown.running)
            return
        countdown.stop()
        canceled()
    }

    Timer {
        id: countdown
        interval: 1000
        repeat: true
        onTriggered: {
            remorse.remaining--
            if (remorse.remaining > 0)
                return
            stop()
            remorse.triggered()
        }
    }

    Rectangle {
        id: banner
        width: parent.width
        height: 96
        color: "#303030"

        Text {
            objectName: "countdownText"
            anchors.centerIn: parent
            //% "Turning Bluetooth off in %1 s. Tap to keep it on"
            text: qsTrId("quillet-bluetooth-turning_off").arg(remorse.remaining)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
        MouseArea {
            anchors.fill: parent
            onClicked: remorse.cancel()
        }
    }
}
