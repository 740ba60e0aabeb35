import QtQuick 2.6
import com.korvo.settings 1.0

// A small settings page: the system settings' sections and the entries under each.
Column {
    objectName: "settingsPage"
    spacing: 4

    Text {
        text: "Settings"
        color: "white"
        font.pixelSize: 22
    }

    Repeater {
        model: SettingsModel {
            path: ["system_settings"]
            depth: 2
        }
        delegate: Text {
            objectName: "settingsPageEntry"
            property string category: model.category
            width: parent.width
            elide: Text.ElideRight
            text: model.category + " › " + model.object.title
            textFormat: Text.PlainText
            color: "#a0a8b0"
            font.pixelSize: 16
        }
    }
}
