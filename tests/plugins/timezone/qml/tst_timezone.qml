import QtQuick 2.0
import QtTest 1.0
import Velmora.Timezone 1.0

// The module as QML sees it, over the machine's own time-zone data.
TestCase {
    name: "VelmoraTimezone"

    TimezoneModel { id: zones }
    CountryModel { id: countries }
    TimezoneLocalizer { id: localizer }

    Repeater {
        id: zoneRows
        model: zones
        delegate: Item {
            property var zoneName: model.name
            property string city: model.city
            property string country: model.country
            property string offsetText: model.offset
        }
    }

    Repeater {
        id: countryRows
        model: countries
        delegate: Item {
            property var code: model.countryCode
            property string countryName: model.countryName
        }
    }

    SignalSpy {
        id: localizerChanges
        target: localizer
        signalName: "timezoneChanged"
    }

    function init() {
        zones.filter = ""
        countries.filter = ""
    }

    function test_zoneRows() {
        verify(zones.count > 300)
        compare(typeof zones.timezone, "string")

        zones.filter = "port of spain"
        compare(zones.count, 1)
        compare(zoneRows.count, 1)
        var row = zoneRows.itemAt(0)
        compare(typeof row.zoneName, "string")
        compare(row.zoneName, "America/Port_of_Spain")
        compare(row.city, "Port of Spain")
        compare(row.country, "Trinidad & Tobago")
        compare(row.offsetText, "UTC-4:00")

        zones.filter = ""
        compare(zoneRows.count, zones.count)
    }

    function test_countryRows() {
        countries.filter = "kin"
        var row = countries.indexOf("GB")
        verify(row >= 0)
        compare(countries.countryName(row), "United Kingdom")
        compare(typeof countryRows.itemAt(row).code, "string")
        compare(countryRows.itemAt(row).code, "GB")
        compare(countryRows.itemAt(row).countryName, "United Kingdom")
        compare(countries.indexOf("BF"), -1)
        compare(countries.countryName(countries.count), "")
    }

    function test_localizer() {
        localizer.timezone = "America/Port_of_Spain"
        compare(localizerChanges.count, 1)
        compare(localizer.city, "Port of Spain")
        compare(localizer.country, "Trinidad & Tobago")

        ignoreWarning("Unable to find timezone Nowhere/Atlantis")
        localizer.timezone = "Nowhere/Atlantis"
        compare(localizerChanges.count, 1)
        compare(localizer.timezone, "America/Port_of_Spain")
    }
}
