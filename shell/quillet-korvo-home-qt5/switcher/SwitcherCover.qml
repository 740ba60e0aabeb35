import QtQuick 2.6
import QtQml 2.14
import com.korvo.quillet 0.1
import com.korvo.coveractions 0.1

// A switcher entry: a live picture of its application's window, or the still image the window
// cache kept once the window is gone (a retained cover) and the title while there is neither. A tap
// brings the window to the front, or starts the application again.
Rectangle {
    id: cover
    objectName: "switcherEntry"

    property int windowId: 0
    property bool running: false
    property string title
    property QtObject launcherItem: null
    // The compositor's window while the entry has one; the live picture's source.
    readonly property Item window: running && compositor ? compositor.windowForId(windowId) : null

    signal launchRequested(QtObject launcherItem)

    width: 150
    height: 240
    radius: 8
    clip: true
    color: running ? "#40607c" : "#303840"

    WindowCache {
        id: cache
        source: cover.window
        applicationId: cover.launcherItem ? cover.launcherItem.fileID : ""
    }

    Image {
        objectName: "stillImage"
        anchors.fill: parent
        visible: !live.visible && cache.location.toString().length > 0
        source: cache.location
        cache: false
        fillMode: Image.PreserveAspectCrop
    }

    // The window's client draws for the live picture only while the picture is on screen (the home
    // screen showing), at the window's cover frame rate.
    Binding {
        target: cover.window
        when: cover.window !== null
        property: "coverVisible"
        value: live.visible
        restoreMode: Binding.RestoreNone
    }
    Component.onDestruction: {
        if (cover.window)
            cover.window.coverVisible = false
    }

    ShaderEffectSource {
        id: live
        objectName: "liveCover"
        anchors.fill: parent
        visible: sourceItem !== null
        sourceItem: cover.window
        live: true
        // Drawn at the cover's size, not the window's.
        textureSize: Qt.size(width, height)
        smooth: true
    }

    Text {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: cover.running ? cover.title : (cover.launcherItem ? cover.launcherItem.title : "")
        textFormat: Text.PlainText
        color: "white"
        style: Text.Outline
        styleColor: "#202830"
    }

    CoverActionModel {
        objectName: "coverActions"
        window: cover.windowId
    }

    // The still image is taken a moment after the window shows and each time it is brought back.
    Timer {
        interval: 2000
        running: cover.window !== null && cover.launcherItem !== null
        onTriggered: cache.updateCache()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (cover.window) {
                if (cover.launcherItem)
                    cache.updateCache()
                compositor.activateWindow(cover.windowId)
            } else if (cover.launcherItem) {
                cover.launchRequested(cover.launcherItem)
            }
        }
    }
}
