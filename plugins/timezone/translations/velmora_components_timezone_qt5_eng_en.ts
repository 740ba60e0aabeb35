<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="components_timezone-UTC">
        <source>UTC%1</source>
        <translation>UTC%1</translation>
    </message>
    <message id="components_timezone-UTC_offset_with_DST">
        <source>UTC%1 (daylight saving time UTC%2)</source>
        <translation>UTC%1 (daylight saving time UTC%2)</translation>
    </message>
</context>
</TS>
