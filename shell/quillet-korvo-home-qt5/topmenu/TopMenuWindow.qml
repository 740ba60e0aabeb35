import QtQuick 2.6
import QtQuick.Window 2.2
import com.korvo.settings 1.0
import "../common"

Rectangle {
    id: topMenu
    objectName: "topMenu"
    color: "#303840"

    property int powerMenuRequests: 0

    // Called by the home program when the power key asks for the menu.
    function powerButtonTriggered() {
        powerMenuRequests++
        Window.window.show()
        Window.window.raise()
    }

    Text {
        id: title
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 24 }
        text: "Top menu"
        color: "white"
        font.pixelSize: 28
    }

    // The top-menu shortcuts: the settings entries whose paths the shortcut key lists.
    FavoritesModel {
        id: shortcutEntries
        key: topMenuShortcuts ? topMenuShortcuts.key : ""
        filter: ["grid_favorites", "list_favorites", "action"]
    }

    Column {
        id: shortcutList
        objectName: "topMenuShortcuts"
        anchors { top: title.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 6

        Repeater {
            model: shortcutEntries
            delegate: Text {
                objectName: "topMenuShortcut"
                property string entryPath: model.object.location().join("/")
                width: parent.width
                elide: Text.ElideRight
                text: model.object.title
                textFormat: Text.PlainText
                color: "#c0c8d0"
                font.pixelSize: 20

                MouseArea {
                    anchors.fill: parent
                    enabled: model.object.type === "action"
                    onClicked: shortcutEntries.triggerAction(index)
                }
            }
        }
    }

    SettingsPage {
        anchors { top: shortcutList.bottom; left: parent.left; right: parent.right; margins: 24 }
    }

    BackgroundLayer {}
}
