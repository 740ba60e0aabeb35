import QtQuick 2.6
import QtQuick.Window 2.2
import QtQml 2.14

// The reference shell's permanent windows start out of sight: once start-up has shown them and
// they have drawn their first frame, they hide, and come up only when asked. A hidden window
// gives back its renderer; a lowered one would keep it, and draw, under the home window. Hiding
// before the first frame is no use: the display may still report the window exposed after it.
Item {
    id: layer

    property bool started: false

    Connections {
        target: layer.Window.window
        enabled: !layer.started
        function onFrameSwapped() {
            layer.started = true
            Qt.callLater(function () {
                if (layer.Window.window)
                    layer.Window.window.hide()
            })
        }
    }
}
