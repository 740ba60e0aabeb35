import QtQuick 2.0

Rectangle {
    notAProperty: 1
}
