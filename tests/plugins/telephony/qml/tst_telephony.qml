import QtQuick 2.0
import QtTest 1.2
import Velmora.Telephony 1.0

TestCase {
    name: "Telephony"

    PhoneNumber {
        id: number
        defaultRegionCode: "GB"
        rawPhoneNumber: "02079460958"
    }

    AsYouTypeFormatter {
        id: formatter
        regionCode: "GB"
    }

    function test_phoneNumber() {
        compare(number.isValid, true)
        compare(number.formattedNumber, "020 7946 0958")
        compare(number.internationalFormat, "+44 20 7946 0958")
        compare(number.regionCode, "GB")
        compare(number.countryCodeSource, PhoneNumber.CountryCodeSourceDefaultCountry)
        compare(number.isValidForRegion("GB"), true)
        number.formatInternationalOnly = true
        compare(number.formattedNumber, "02079460958")
    }

    function test_phoneNumberUtil() {
        var parser = PhoneNumberUtil.createParser("+442079460958", "FI")
        compare(parser.isValid, true)
        compare(parser.formattedNumber, "+44 20 7946 0958")
        compare(PhoneNumberUtil.regionCodeFromLocale("en_GB"), "GB")
        verify(typeof PhoneNumberUtil.localeRegionCode === "string")
    }

    function test_asYouType() {
        formatter.rawPhoneNumber = "0207"
        compare(formatter.formattedNumber, "020 7")
        formatter.rawPhoneNumber = "02079460958"
        compare(formatter.formattedNumber, "020 7946 0958")
    }

    function test_telephony() {
        compare(Telephony.multiSimSupported, false)
        compare(Telephony.voiceSimUsageMode, Telephony.ActiveSim)
        compare(Telephony.promptForVoiceSim, false)
        compare(Telephony.shortSimDescription(2), "SIM2")
        compare(Telephony.shortSimDescription(0), "")
        compare(SimManagerType.Voice, 1)
        compare(SimManagerType.Auto, 3)
        compare(Telephony.Message, 1)
    }
}
