<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="quillet-korvo-home-testsource-greeting">
        <source>Hello from a source</source>
        <translation>Hello from a source</translation>
    </message>
</context>
</TS>
