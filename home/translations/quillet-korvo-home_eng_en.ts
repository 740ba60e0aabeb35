<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <!-- The home program's own texts: system notifications and agent dialogs, by translation id. -->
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
</context>
</TS>
