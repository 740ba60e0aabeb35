<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="components_timezone-area-America">
        <source>America</source>
        <translation>Amérique</translation>
    </message>
    <message id="components_timezone-Port_of_Spain">
        <source>Port of Spain</source>
        <translation>Port-d’Espagne</translation>
    </message>
    <message id="components_timezone-St_John's">
        <source>St. John's</source>
        <translation>Saint-Jean</translation>
    </message>
    <message id="components_timezone-Argentina-Buenos_Aires">
        <source>Argentina/Buenos Aires</source>
        <translation>Buenos Aires</translation>
    </message>
    <message id="components_timezone-country-Trinidad_and_Tobago">
        <source>Trinidad &amp; Tobago</source>
        <translation>Trinité-et-Tobago</translation>
    </message>
    <message id="components_timezone-Belfast">
        <source>Belfast</source>
        <translation>London</translation>
    </message>
    <message id="components_timezone-country-Svalbard_and_Jan_Mayen">
        <source>Svalbard &amp; Jan Mayen</source>
        <translation>Norway</translation>
    </message>
    <message id="components_timezone-country-Japan">
        <source>Japan</source>
        <translation>日本</translation>
    </message>
</context>
</TS>
