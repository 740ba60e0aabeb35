<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="quillet-test-greeting">
        <source>Hello</source>
        <translation>Hello (engineering English)</translation>
    </message>
    <message id="quillet-test-farewell">
        <source>Goodbye</source>
        <translation>Goodbye (engineering English)</translation>
    </message>
</context>
</TS>
