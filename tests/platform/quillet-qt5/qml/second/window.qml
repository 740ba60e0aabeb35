import QtQuick 2.0
import test.home 1.0

Item {
    property string value: windowValue
    property QtObject shared: Shared
}
