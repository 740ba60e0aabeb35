import QtQuick 2.0

Rectangle {
    objectName: "home"
    color: "#ff0000"
}
