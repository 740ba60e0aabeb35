<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="settings_test-la-display">
        <source>Display</source>
        <translation>Screen and brightness</translation>
    </message>
    <message id="settings_test-la-display_short">
        <source>Display</source>
        <translation>Screen</translation>
    </message>
</context>
</TS>
