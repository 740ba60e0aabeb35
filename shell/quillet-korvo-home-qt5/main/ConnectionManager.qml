pragma Singleton
import QtQuick 2.6

// Connection state the shell's documents read; the reference shell keeps it idle.
QtObject {
    property bool busy: false
}
