import QtQuick 2.6

// The compositor's root: the reference shell composes no client windows of its own.
Item {
    id: compositor
    objectName: "compositor"
}
