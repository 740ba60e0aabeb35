import QtQuick 2.6
import com.korvo.quillet 0.1

// The window prompt program's document: one service object, a window for each request.
QtObject {
    id: root

    property Component termsWindow: Qt.createComponent("TermsPromptWindow.qml")
    property Component storageWindow: Qt.createComponent("StorageDeviceWindow.qml")

    property WindowPromptManager manager: WindowPromptManager {
        onShowTermsPromptUi: {
            var window = root.termsWindow.createObject(root, { "promptConfig": promptConfig })
            window.accepted.connect(function() { root.manager.unregisterTerms(promptConfig) })
            window.declined.connect(function() { root.manager.unregisterTerms(promptConfig) })
            window.show()
        }
        onStorageDeviceUi: {
            var window = root.storageWindow.createObject(root, { "device": promptConfig })
            window.show()
        }
    }
}
