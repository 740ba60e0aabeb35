import QtQuick 2.6
import QtQuick.Window 2.2

// Covers the screen while a freshly installed device starts; the home program calls hide().
Window {
    visible: true
    visibility: Window.FullScreen
    color: "black"
}
