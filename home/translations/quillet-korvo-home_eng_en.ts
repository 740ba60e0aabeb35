<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <!-- The home program's own texts: system notifications and agent dialogs, by translation id. -->
</context>
</TS>
