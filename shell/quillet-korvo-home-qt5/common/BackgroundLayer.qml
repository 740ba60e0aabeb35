import QtQuick 2.6
import QtQuick.Window 2.2

// The reference shell's permanent windows start below the home window: once start-up is over
// (their windows have been shown by then) they lower themselves, and come up only when asked.
Item {
    id: layer

    Timer {
        interval: 0
        running: true
        onTriggered: if (layer.Window.window) layer.Window.window.lower()
    }
}
