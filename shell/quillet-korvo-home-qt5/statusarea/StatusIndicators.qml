import QtQuick 2.6
import com.korvo.quillet 0.1

// The top bar's indicators: positioning, data traffic and a set alarm, bright while active and
// dimmed otherwise.
Row {
    id: indicators
    spacing: 16

    LocationStatus { id: location }
    NetworkTrafficMonitor { id: traffic; polling: true }
    TimedStatus { id: timed }

    Text {
        objectName: "locationIndicator"
        property bool active: location.enabled
        text: location.state === LocationStatus.PartialFix ? "GPS~"
            : location.state === LocationStatus.Acquiring ? "GPS?" : "GPS"
        color: location.connected ? "white" : active ? "#c0c8d0" : "#506070"
        font.pixelSize: 20
    }
    Text {
        objectName: "trafficIndicator"
        property bool active: traffic.downloading || traffic.uploading
        text: (traffic.downloading ? "\u2193" : "\u00b7") + (traffic.uploading ? "\u2191" : "\u00b7")
        color: active ? "white" : "#506070"
        font.pixelSize: 20
    }
    Text {
        objectName: "alarmIndicator"
        property bool active: timed.alarmPresent
        text: "Alarm"
        color: active ? "white" : "#506070"
        font.pixelSize: 20
    }
}
