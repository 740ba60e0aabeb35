import QtQuick 2.0
import QtTest 1.2
import com.korvo.keyboard 1.0

// The test case sits beside the reference shell's keyboard (from the source tree), since a test
// case's own children are not shown and so cannot be clicked.
Item {
    width: 640
    height: 480

    Loader {
        id: referenceKeyboard
        source: Qt.resolvedUrl("../../../../shell/quillet-korvo-home-qt5/keyboard/ReferenceKeyboard.qml")
    }

    TestCase {
        name: "Keyboard"
        when: windowShown

        LayoutModel { id: layouts }
        InputHandlerManager { id: manager }
        HwrCanvas { id: canvas; width: 100; height: 100; lineWidth: 9 }
        CloseGestureArea { id: closeArea; threshold: 40 }
        SwipeGestureArea { id: swipeArea; allowedDirections: SwipeGestureArea.DirectionLeft | SwipeGestureArea.DirectionRight }

        SignalSpy { id: keySpy; signalName: "keyClicked" }

        Component {
            id: handlerComponent
            Item { objectName: "handler" }
        }

        function test_types() {
            compare(ShiftState.AutoShift, 0)
            compare(ShiftState.LockedShift, 3)
            compare(KeyType.CharacterKey, 1)
            compare(KeyType.DeadKey, 6)
            compare(SeparatorState.HiddenSeparator, 2)
            compare(KeyboardSupport.isNumber("7"), true)
            compare(KeyboardSupport.isNumber("42"), false)
            compare(SampleCache.outputEnabled, true)
            compare(SampleCache.play("/nonexistent.wav"), false)
            compare(closeArea.threshold, 40)
            compare(canvas.lineWidth, 9)
            compare(canvas.threshold, 16)
            canvas.clear()
            compare(swipeArea.allowedDirections, 3)
            compare(swipeArea.thresholdX, 20)
            compare(swipeArea.direction, SwipeGestureArea.DirectionLeft)
        }

        function test_layoutsShipped() {
            verify(layouts.count >= 4)
            var index = layouts.getLayoutIndex("en.qml")
            verify(index >= 0)
            compare(layouts.get(index).name, "English")
            compare(layouts.get(layouts.getLayoutIndex("emoji.qml")).type, "emojis")
            compare(layouts.get(layouts.count), null)
        }

        function test_handlerInstance() {
            var item = manager.createInstance(handlerComponent, layouts)
            verify(item)
            compare(item.objectName, "handler")
            manager.deleteInstance(item)
        }

        function test_referenceKeyboard() {
            var keyboard = referenceKeyboard.item
            verify(keyboard)
            keySpy.target = keyboard
            // Key "w": second column of the first row of keys, below the layout row.
            mouseClick(keyboard, 46 + 21, 40 + 24)
            compare(keySpy.count, 1)
            compare(keySpy.signalArguments[0][0], "w")
            // A downward flick over the keys closes it.
            mouseDrag(keyboard, 240, 60, 0, 120)
            tryCompare(keyboard, "visible", false)
        }
    }
}
