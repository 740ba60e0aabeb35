import QtQml 2.0

QtObject {
    property QtObject seen: compositor
}
