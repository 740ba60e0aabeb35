import QtQuick 2.6

// The warning after a SIM card was inserted or removed. The agent sets warningType (0 inserted,
// 1 removed) and shouldBeVisible; the document emits done() when the user has chosen, with
// restarting telling whether the device restarts now.
Rectangle {
    id: warning
    objectName: "simWarning"
    color: "#101820"
    opacity: shouldBeVisible ? 1 : 0

    property int warningType: 0
    property bool shouldBeVisible: false
    property bool restarting: false

    signal done()

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 24

        Text {
            objectName: "message"
            width: parent.width
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 28
            text: warning.warningType === 0
                  ? "A SIM card was inserted. Restart the device to use it."
                  : "The SIM card was removed. Restart the device."
        }

        Row {
            spacing: 24

            Rectangle {
                objectName: "restartButton"
                width: 200; height: 64
                color: "#3070a0"
                Text { anchors.centerIn: parent; text: "Restart"; color: "white"; font.pixelSize: 24 }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        warning.restarting = true
                        warning.done()
                    }
                }
            }
            Rectangle {
                objectName: "laterButton"
                width: 200; height: 64
                color: "#404850"
                Text { anchors.centerIn: parent; text: "Later"; color: "white"; font.pixelSize: 24 }
                MouseArea {
                    anchors.fill: parent
                    onClicked: warning.done()
                }
            }
        }
    }
}
