import QtQuick 2.0
import QtTest 1.2
import com.korvo.settings 1.0

// The module from the build tree, over the entry files this tree ships.
TestCase {
    name: "Settings"

    SettingsModel {
        id: sections
        path: ["system_settings"]
        depth: 1
    }

    FavoritesModel {
        id: favorites
        key: "/apps/korvo-settings-qml-test/favorites"
        filter: ["grid_favorites", "list_favorites", "action"]
    }

    FavoritesModel {
        id: potential
        path: ["system_settings", "look_and_feel", "topmenu"]
        filter: ["action"]
        showPotential: true
    }

    ApplicationSettingsModel {
        id: applications
    }

    function test_settingsModel() {
        verify(sections.count >= 4)
        var first = sections.objectAt(0)
        compare(first.name, "connectivity")
        compare(first.title, "Connectivity")
        compare(first.type, "section")
        compare(first.location(), ["system_settings", "connectivity"])
        compare(sections.objectAt(sections.count), null)
        compare(sections.objectForPath("connectivity/wlan/enable_switch").type, "bool")
        sections.depth = 2
        verify(sections.count > 4)
    }

    function test_favoritesModel() {
        compare(favorites.count, 0)
        favorites.addFavorite("system_settings/connectivity/wlan/enable_switch")
        favorites.addFavorite("system_settings/look_and_feel/display/brightness_slider")
        compare(favorites.count, 2)
        compare(favorites.get(0).title, "WLAN")
        verify(favorites.isFavorite("system_settings/connectivity/wlan/enable_switch"))
        favorites.move(0, 1)
        compare(favorites.indexOf("system_settings/connectivity/wlan/enable_switch"), 1)
        favorites.removeFavorite("system_settings/connectivity/wlan/enable_switch")
        compare(favorites.count, 1)

        compare(potential.count, 4)
        compare(potential.get(0).type, "action")
    }

    function test_applications() {
        verify(applications.applications !== null)
        compare(ApplicationsModel.rowCount(), applications.rowCount())
        compare(applications.iconOf("no-such-application.desktop"), "")
    }

    function test_errors() {
        compare(SettingsControlError.NoError, 0)
        compare(SettingsControlError.BlockedByFlightMode, 3)
        compare(SettingsControlError.NoSimActive, 8)
        compare(SettingsControlError.UnknownError, 1000)
    }
}
