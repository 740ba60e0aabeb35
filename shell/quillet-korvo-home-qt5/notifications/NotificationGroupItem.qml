import QtQuick 2.6

// One group of notifications: application, member count, summary and body, the common actions,
// and a button that dismisses the whole group. A tap on the card is the "default" action.
// Texts come from other applications and are shown as plain text.
Rectangle {
    id: card
    objectName: "notificationGroup"

    property QtObject group
    // The group's own texts, else the newest member's.
    readonly property QtObject newest: group && group.memberCount > 0 ? group.members[0] : null
    readonly property string summary: group && group.summary.length > 0 ? group.summary : (newest ? newest.summary : "")
    readonly property string body: group && group.body.length > 0 ? group.body : (newest ? newest.body : "")

    height: column.height + 24
    radius: 8
    color: "#2e3a46"

    MouseArea {
        objectName: "defaultAction"
        anchors.fill: parent
        onClicked: card.group.actionInvoked("default")
    }

    Column {
        id: column
        anchors { left: parent.left; right: dismiss.left; top: parent.top; margins: 12 }
        spacing: 4

        Row {
            spacing: 8
            Text {
                objectName: "appName"
                text: card.group.appName.length > 0 ? card.group.appName : (card.newest ? card.newest.appName : "")
                textFormat: Text.PlainText
                color: "#9fb3c8"
                font.pixelSize: 16
            }
            Rectangle {
                visible: card.group.memberCount > 1
                width: count.width + 12
                height: count.height + 2
                radius: height / 2
                color: "#4a90d9"
                Text {
                    id: count
                    objectName: "memberCount"
                    anchors.centerIn: parent
                    text: card.group.memberCount
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                }
            }
        }
        Text {
            objectName: "summary"
            width: parent.width
            text: card.summary
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 22
        }
        Text {
            objectName: "body"
            width: parent.width
            text: card.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: "#c0c8d0"
            font.pixelSize: 18
        }
        Row {
            spacing: 8
            Repeater {
                // Pairs of action name and label; "default" is the tap on the card.
                model: Math.floor(card.group.actions.length / 2)
                delegate: Rectangle {
                    readonly property string name: card.group.actions[2 * index]
                    objectName: "action:" + name
                    visible: name !== "default"
                    width: label.width + 24
                    height: label.height + 12
                    radius: 4
                    color: "#4a90d9"
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: card.group.actions[2 * index + 1]
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.group.actionInvoked(parent.name)
                    }
                }
            }
        }
    }

    Text {
        id: dismiss
        objectName: "dismiss"
        visible: card.group.userRemovable
        anchors { right: parent.right; top: parent.top; margins: 12 }
        text: "\u2715"
        textFormat: Text.PlainText
        color: "#c0c8d0"
        font.pixelSize: 22
        MouseArea {
            anchors { fill: parent; margins: -8 }
            onClicked: card.group.removeRequested()
        }
    }
}
