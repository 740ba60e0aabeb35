import QtQuick 2.6
import com.korvo.quillet 0.1

// The window prompt program's document: one service object, a window for each request. Each
// window that closes gives its place back to the service, which bounds the prompts open at once.
QtObject {
    id: root

    property Component termsWindow: Qt.createComponent("TermsPromptWindow.qml")
    property Component storageWindow: Qt.createComponent("StorageDeviceWindow.qml")

    function whenClosed(window, action) {
        var reported = false
        window.visibleChanged.connect(function() {
            if (!window.visible && !reported) {
                reported = true
                action()
            }
        })
    }

    property WindowPromptManager manager: WindowPromptManager {
        onShowTermsPromptUi: {
            var window = root.termsWindow.createObject(root, { "promptConfig": promptConfig })
            window.accepted.connect(function() { root.manager.unregisterTerms(promptConfig) })
            window.declined.connect(function() { root.manager.unregisterTerms(promptConfig) })
            window.show()
            root.whenClosed(window, function() { root.manager.termsPromptClosed(promptConfig) })
        }
        onStorageDeviceUi: {
            var window = root.storageWindow.createObject(root, { "device": promptConfig })
            window.show()
            root.whenClosed(window, function() { root.manager.storageDevicePromptClosed(promptConfig) })
        }
    }
}
