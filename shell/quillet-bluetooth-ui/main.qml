import QtQuick 2.6
import com.korvo.quillet 0.1
import Velmora.Quillet 1.0

// The Bluetooth UI program's document: the session service, the system's pairing and file
// agents, the object their requests arrive at, and a dialog per request.
QtObject {
    id: root

    property Component pairingWindow: Qt.createComponent("PairingWindow.qml")
    property Component fileWindow: Qt.createComponent("IncomingFileWindow.qml")
    // The dialog showing now, if any; a new request replaces it.
    property var pairingDialog: null

    property BluetoothSession session: BluetoothSession {}
    property BluetoothSystemAgent agent: BluetoothSystemAgent {}
    property BluetoothObexSystemAgent obexAgent: BluetoothObexSystemAgent {}

    function showPairing(properties) {
        if (pairingDialog)
            pairingDialog.destroy()
        pairingDialog = pairingWindow.createObject(root, properties)
        pairingDialog.answered.connect(function(requestId, error, answer) {
            if (requestId >= 0)
                root.agent.replyToAgentRequest(requestId, error, answer)
        })
        pairingDialog.show()
    }

    property BluetoothAgentUi agentUi: BluetoothAgentUi {
        onPairingAction: root.showPairing({ "address": address, "deviceName": name, "action": action,
                                            "passkey": passkey, "requestId": requestId })
        onServiceAuthorizationAction: root.showPairing({ "address": address, "deviceName": name,
                                                         "action": BluetoothSystemAgent.AuthorizeServiceConnection,
                                                         "passkey": uuid, "requestId": requestId })
        onPairingFinished: {
            if (root.pairingDialog && root.pairingDialog.requestId < 0)
                root.pairingDialog.close()
        }
        onPushRequested: {
            // A trusted or recent sender's file is taken without asking again.
            if (preApproved) {
                root.obexAgent.replyToObexAgentRequest(transferPath, true)
                return
            }
            var window = root.fileWindow.createObject(root, { "transferPath": transferPath, "fileName": fileName,
                                                              "fileSize": size })
            window.answered.connect(function(accept) {
                root.obexAgent.replyToObexAgentRequest(transferPath, accept)
                window.destroy() // deferred, so the window outlives its signal
            })
            window.show()
        }
    }
}
