import QtQuick 2.6
import com.korvo.quillet 0.1

// The top bar's indicators: positioning, data traffic and a set alarm. Each shows only while it
// has something to say.
Row {
    id: indicators
    spacing: 16

    LocationStatus { id: location }
    NetworkTrafficMonitor { id: traffic; polling: true }
    TimedStatus { id: timed }

    Text {
        objectName: "locationIndicator"
        visible: location.enabled
        text: location.state === LocationStatus.Fix ? "GPS"
            : location.state === LocationStatus.PartialFix ? "GPS~" : "GPS?"
        color: location.connected ? "white" : "#8090a0"
        font.pixelSize: 20
    }
    Text {
        objectName: "trafficIndicator"
        text: (traffic.downloading ? "\u2193" : "\u00b7") + (traffic.uploading ? "\u2191" : "\u00b7")
        color: traffic.downloading || traffic.uploading ? "white" : "#8090a0"
        font.pixelSize: 20
    }
    Text {
        objectName: "alarmIndicator"
        visible: timed.alarmPresent
        text: "Alarm"
        color: "white"
        font.pixelSize: 20
    }
}
