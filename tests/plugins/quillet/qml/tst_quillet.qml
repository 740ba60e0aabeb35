import QtQuick 2.0
import QtQuick.Window 2.2
import QtTest 1.2
import Velmora.Quillet 1.0

TestCase {
    name: "VelmoraQuillet"

    Component {
        id: dialogComponent
        SystemDialogWindow {
            category: SystemDialogWindow.Alarm
            useDialogBackground: true
            title: "Alarm"
        }
    }

    Component {
        id: peekWindowComponent
        Window {
            width: 400
            height: 300
            PeekFilter.threshold: 90
            PeekFilter.pressDelay: 300
            property alias filter: filter
            PeekFilter {
                id: filter
                rightEnabled: true
            }
        }
    }

    Component { id: stackComponent; StackItem {} }
    Component { id: batcherComponent; ItemStateUpdateBatcher {} }
    Component { id: alignedComponent; PixelAlignedItem {} }
    Component { id: scopeComponent; PixelAlignedFocusScope {} }

    function test_systemDialogWindow() {
        var dialog = dialogComponent.createObject(null)
        verify(dialog)
        compare(dialog.category, SystemDialogWindow.Alarm)
        compare(dialog.useDialogBackground, true)
        compare(dialog.title, "Alarm")
        dialog.category = SystemDialogWindow.Call
        compare(dialog.category, SystemDialogWindow.Alarm)
        dialog.destroy()
    }

    function test_peekFilter() {
        var window = peekWindowComponent.createObject(null)
        verify(window)
        compare(window.PeekFilter.threshold, 90)
        compare(window.PeekFilter.pressDelay, 300)
        compare(window.PeekFilter.active, false)
        compare(window.filter.threshold, 90)
        compare(window.filter.rightEnabled, true)
        compare(window.filter.leftEnabled, false)
        // Portrait content on the landscape test screen: the right edge lies along the width.
        compare(window.filter.rightAcceptMargin, 400)
        compare(window.filter.orientation, Qt.PortraitOrientation)
        compare(PeekFilter.Right, 4)
        compare(PeekFilter.BottomIndex, 3)
        window.destroy()
    }

    function test_layoutItems() {
        var stack = stackComponent.createObject(null)
        var aligned = alignedComponent.createObject(null)
        stack.appendItem(aligned)
        stack.prependItem(scopeComponent.createObject(null))
        compare(stack.lastItem, aligned)
        compare(stack.lastItemAfter(aligned), stack.firstItem)
        aligned.x = 10.5
        compare(aligned.x, 11)
        var batcher = batcherComponent.createObject(stack)
        verify(batcher)
        batcher.requestStateUpdate()
        stack.destroy()
    }
}
