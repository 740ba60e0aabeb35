import QtQuick 2.0
import com.korvo.keyboard 1.0

// A small keyboard for trying the keyboard plug-in: a row of layouts to choose from, keys that
// click, and a downward flick that closes it.
Rectangle {
    id: keyboard

    property int layoutIndex: 0
    property var layoutObject: layouts.get(layoutIndex)
    // The shipped key sound, beside this document in the data directory.
    readonly property string clickSound: Qt.resolvedUrl("../../quillet-keyboard/sounds/key-press.wav").toString().replace(/^file:\/\//, "")

    signal keyClicked(string text)

    width: 480
    height: 240
    color: "#202020"

    LayoutModel { id: layouts }

    Row {
        id: layoutRow
        spacing: 6
        Repeater {
            model: layouts
            delegate: Rectangle {
                visible: model.enabled
                width: visible ? 80 : 0
                height: 32
                color: index === keyboard.layoutIndex ? "#606060" : "#404040"
                Text { anchors.centerIn: parent; text: model.name; color: "white"; textFormat: Text.PlainText }
                MouseArea { anchors.fill: parent; onClicked: keyboard.layoutIndex = index }
            }
        }
    }

    CloseGestureArea {
        id: closeArea
        anchors { top: layoutRow.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 8 }
        threshold: 60
        onTriggered: keyboard.visible = false

        Grid {
            columns: 10
            spacing: 4
            Repeater {
                model: ["q", "w", "e", "r", "t", "y", "u", "i", "o", "p",
                        "a", "s", "d", "f", "g", "h", "j", "k", "l", "7"]
                delegate: Rectangle {
                    width: 42
                    height: 48
                    radius: 4
                    color: keyArea.pressed ? "#808080" : "#505050"
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        color: KeyboardSupport.isNumber(modelData) ? "#a0c0ff" : "white"
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        id: keyArea
                        anchors.fill: parent
                        onPressed: SampleCache.play(keyboard.clickSound)
                        onClicked: keyboard.keyClicked(modelData)
                    }
                }
            }
        }
    }
}
