import QtQuick 2.6
import com.korvo.quillet 0.1
import Velmora.Quillet 1.0

// The Bluetooth UI program's document: the session service, the system's pairing and file
// agents, the object their requests arrive at, and a dialog per request.
QtObject {
    id: root

    property Component pairingWindow: Qt.createComponent("PairingWindow.qml")
    property Component fileWindow: Qt.createComponent("IncomingFileWindow.qml")
    // The dialog showing now, if any; a new request replaces it (the agent has answered the
    // request it showed).
    property var pairingDialog: null
    // The incoming-file dialogs showing, by transfer path.
    property var fileDialogs: ({})

    property BluetoothSession session: BluetoothSession {}
    property BluetoothSystemAgent agent: BluetoothSystemAgent {}
    property BluetoothObexSystemAgent obexAgent: BluetoothObexSystemAgent {}

    function closeFileDialog(transferPath) {
        var window = fileDialogs[transferPath]
        if (!window)
            return
        delete fileDialogs[transferPath]
        window.close()
        window.destroy() // deferred, so the window outlives the signal that closes it
    }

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
            // A cancel (4, or 15 from the daemon) ends the request the dialog shows: the agent
            // has dropped it, so the dialog goes without an answer.
            if (root.pairingDialog && (root.pairingDialog.requestId < 0 || error === 4 || error === 15)) {
                root.pairingDialog.destroy()
                root.pairingDialog = null
            }
        }
        onPushRequested: {
            // The agent takes a trusted or recent sender's file itself, without asking.
            if (preApproved || root.fileDialogs[transferPath])
                return
            var window = root.fileWindow.createObject(root, { "transferPath": transferPath, "fileName": fileName,
                                                              "fileSize": size })
            root.fileDialogs[transferPath] = window
            window.answered.connect(function(accept) {
                root.obexAgent.replyToObexAgentRequest(transferPath, accept)
                root.closeFileDialog(transferPath)
            })
            window.show()
        }
        onPushCanceled: root.closeFileDialog(transferPath)
    }
}
