<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="settings_test-la-outside">
        <source>Outside</source>
        <translation>Read from outside the translation directory</translation>
    </message>
</context>
</TS>
