pragma Singleton
import QtQuick 2.6

// Shared home-screen state that the shell's documents read.
QtObject {
    property bool locked: false
}
