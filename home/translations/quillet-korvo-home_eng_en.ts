<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <!-- The home program's own texts: system notifications and agent dialogs, by translation id. -->
    <!-- USB mode agent -->
    <message id="qtn_usb_disconnected">
        <source>USB cable disconnected</source>
        <translation>USB cable disconnected</translation>
    </message>
    <message id="qtn_usb_charging">
        <source>Charging only</source>
        <translation>Charging only</translation>
    </message>
    <message id="qtn_usb_connection_sharing_active">
        <source>Connection sharing over USB active</source>
        <translation>Connection sharing over USB active</translation>
    </message>
    <message id="qtn_usb_mtp_active">
        <source>Media transfer (MTP) active</source>
        <translation>Media transfer (MTP) active</translation>
    </message>
    <message id="qtn_usb_storage_active">
        <source>Mass storage active</source>
        <translation>Mass storage active</translation>
    </message>
    <message id="qtn_usb_sdk_active">
        <source>Developer mode active</source>
        <translation>Developer mode active</translation>
    </message>
    <message id="qtn_usb_sync_active">
        <source>PC connection active</source>
        <translation>PC connection active</translation>
    </message>
    <message id="qtn_usb_adb_active">
        <source>Android debug bridge active</source>
        <translation>Android debug bridge active</translation>
    </message>
    <message id="qtn_usb_diag_active">
        <source>Diagnostic mode active</source>
        <translation>Diagnostic mode active</translation>
    </message>
    <message id="qtn_usb_host_mode_active">
        <source>USB host mode active</source>
        <translation>USB host mode active</translation>
    </message>
    <message id="qtn_usb_device_locked">
        <source>Unlock the device to use USB</source>
        <translation>Unlock the device to use USB</translation>
    </message>
    <message id="qtn_usb_filessystem_inuse">
        <source>USB mode not changed: the file system is in use</source>
        <translation>USB mode not changed: the file system is in use</translation>
    </message>
    <message id="qtn_usb_mount_failed">
        <source>Mounting the memory card failed</source>
        <translation>Mounting the memory card failed</translation>
    </message>
    <message id="qtn_usb_preparing_mtp">
        <source>Preparing media transfer, please wait</source>
        <translation>Preparing media transfer, please wait</translation>
    </message>
    <message id="qtn_usb_preparing_unknown">
        <source>Preparing USB connection, please wait</source>
        <translation>Preparing USB connection, please wait</translation>
    </message>
    <!-- Screenshot service -->
    <message id="quillet_korvo-screenshot_captured">
        <source>Screenshot captured</source>
        <translation>Screenshot captured</translation>
    </message>
    <message id="quillet-korvo-home-screenshot_denied_due_to_security_policy">
        <source>Screenshot denied due to security policy</source>
        <translation>Screenshot denied due to security policy</translation>
    </message>
    <!-- DiskSpaceWatcher -->
    <message id="quillet_korvo-low_disk_space_warning">
        <source>Storage space is running low</source>
        <translation>Storage space is running low</translation>
    </message>
    <!-- OfonoErrorNotification -->
    <message id="quillet_korvo_notification-warnings_group">
        <source>Warnings</source>
        <translation>Warnings</translation>
    </message>
    <message id="quillet_korvo_notifications-cellular_error_occured">
        <source>Cellular error occurred</source>
        <translation>Cellular error occurred</translation>
    </message>
    <message id="quillet_korvo_notifications-cellular_error_info">
        <source>Modem %1: %2 %3 (%4 errors so far)</source>
        <translation>Modem %1: %2 %3 (%4 errors so far)</translation>
    </message>
    <!-- Window prompt program (shell/quillet-windowprompt) -->
    <message id="quillet-windowprompt-accept">
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message id="quillet-windowprompt-decline">
        <source>Decline</source>
        <translation>Decline</translation>
    </message>
    <message id="quillet-windowprompt-encrypted">
        <source>Encrypted</source>
        <translation>Encrypted</translation>
    </message>
    <message id="quillet-windowprompt-mountable">
        <source>Ready to use</source>
        <translation>Ready to use</translation>
    </message>
    <message id="quillet-windowprompt-not_mountable">
        <source>Cannot be used</source>
        <translation>Cannot be used</translation>
    </message>
    <message id="quillet-windowprompt-close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <!-- NFC agent -->
    <message id="quillet-korvo-home-nfc_device_locked">
        <source>Unlock the device to see the NFC tag</source>
        <translation>Unlock the device to see the NFC tag</translation>
    </message>
    <!-- Open-file agent -->
    <message id="quillet-korvo-home-la-file_not_found">
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message id="quillet-korvo-home-la-file_is_empty">
        <source>The file is empty</source>
        <translation>The file is empty</translation>
    </message>
    <message id="quillet-korvo-home-la-file_type_not_supported">
        <source>No application opens files of type %1</source>
        <translation>No application opens files of type %1</translation>
    </message>
    <message id="quillet-korvo-home-la-url_scheme_not_supported">
        <source>No application opens this kind of link</source>
        <translation>No application opens this kind of link</translation>
    </message>
    <!-- Bluetooth UI -->
    <message id="quillet-bluetooth-enter_passkey">
        <source>Enter the passkey shown on the device</source>
        <translation>Enter the passkey shown on the device</translation>
    </message>
    <message id="quillet-bluetooth-enter_pin">
        <source>Enter the device&apos;s PIN</source>
        <translation>Enter the device&apos;s PIN</translation>
    </message>
    <message id="quillet-bluetooth-compare">
        <source>Does the device show this passkey?</source>
        <translation>Does the device show this passkey?</translation>
    </message>
    <message id="quillet-bluetooth-display_passkey">
        <source>Enter this passkey on the device</source>
        <translation>Enter this passkey on the device</translation>
    </message>
    <message id="quillet-bluetooth-display_pin">
        <source>Enter this PIN on the device</source>
        <translation>Enter this PIN on the device</translation>
    </message>
    <message id="quillet-bluetooth-authorize">
        <source>Allow the device to pair?</source>
        <translation>Allow the device to pair?</translation>
    </message>
    <message id="quillet-bluetooth-authorize_service">
        <source>Allow the device to use this service?</source>
        <translation>Allow the device to use this service?</translation>
    </message>
    <message id="quillet-bluetooth-accept">
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message id="quillet-bluetooth-reject">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="quillet-bluetooth-close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="quillet-bluetooth-receive_file">
        <source>Receive this file?</source>
        <translation>Receive this file?</translation>
    </message>
    <message id="quillet-bluetooth-turning_off">
        <source>Turning Bluetooth off in %1 s. Tap to keep it on</source>
        <translation>Turning Bluetooth off in %1 s. Tap to keep it on</translation>
    </message>
    <!-- Security UI: password dialog -->
    <message id="quillet-korvo-home-security-ui-la-enter-new-password">
        <source>Enter new password</source>
        <translation>Enter new password</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-la-repeat-new-password">
        <source>Repeat new password</source>
        <translation>Repeat new password</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-la-enter-old-password">
        <source>Enter current password</source>
        <translation>Enter current password</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-la-enter-current-password">
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-bt-ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-bt-confirm">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-bt-cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-la-incorrect-password">
        <source>Incorrect password</source>
        <translation>Incorrect password</translation>
    </message>
    <message id="quillet-korvo-home-security-ui-la-passwords-mismatch">
        <source>The passwords do not match</source>
        <translation>The passwords do not match</translation>
    </message>
</context>
</TS>
