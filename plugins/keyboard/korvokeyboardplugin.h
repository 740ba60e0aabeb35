/*
 * Exposes the hooks the QML engine calls on loading the module: type registration first, then
 * per-engine initialization.
 */
#ifndef KORVOKEYBOARDPLUGIN_H
#define KORVOKEYBOARDPLUGIN_H

#include <QQmlExtensionPlugin>

// Registers the keyboard's types in "com.korvo.keyboard" 1.0.
class KorvoKeyboardPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.korvo")

public:
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
    void registerTypes(const char *uri) override;
};

#endif
