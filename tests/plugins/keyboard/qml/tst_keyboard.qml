import QtQuick 2.0
import QtTest 1.2
import com.korvo.keyboard 1.0

TestCase {
    name: "Keyboard"

    LayoutModel { id: layouts }
    InputHandlerManager { id: manager }
    HwrCanvas { id: canvas; width: 100; height: 100; lineWidth: 9 }
    CloseGestureArea { id: closeArea; threshold: 40 }
    SwipeGestureArea { id: swipeArea; allowedDirections: SwipeGestureArea.DirectionLeft | SwipeGestureArea.DirectionRight }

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
}
