/*
 * Implements the QML extension plugin: registerTypes makes the keyboard's C++ classes available
 * under the URI it is given, at version 1.0, and initializeEngine does no engine setup.
 */
#include "korvokeyboardplugin.h"

#include "inputhandlermanager.h"
#include "keyboardsupport.h"
#include "layoutmodel.h"
#include "paplayer.h"
#include "quickclosegesturearea.h"
#include "quickhwrcanvas.h"
#include "quickkeytype.h"
#include "quickseparatorstate.h"
#include "quickshiftstate.h"
#include "swipegesturearea.h"

#include <QtQml>

void KorvoKeyboardPlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    Q_UNUSED(engine)
    Q_UNUSED(uri)
}

void KorvoKeyboardPlugin::registerTypes(const char *uri)
{
    // These three are usable as types in QML but cannot be instantiated from it, and no reason
    // message is supplied.
    qmlRegisterUncreatableType<QuickShiftState>(uri, 1, 0, "ShiftState", QString());
    qmlRegisterUncreatableType<QuickKeyType>(uri, 1, 0, "KeyType", QString());
    qmlRegisterUncreatableType<QuickSeparatorState>(uri, 1, 0, "SeparatorState", QString());
    qmlRegisterType<LayoutModel>(uri, 1, 0, "LayoutModel");
    qmlRegisterType<QuickHwrCanvas>(uri, 1, 0, "HwrCanvas");
    qmlRegisterType<QuickCloseGestureArea>(uri, 1, 0, "CloseGestureArea");
    qmlRegisterType<SwipeGestureArea>(uri, 1, 0, "SwipeGestureArea");
    qmlRegisterType<InputHandlerManager>(uri, 1, 0, "InputHandlerManager");
    // Each QML engine calls a singleton factory once, so every engine gets its own player and its
    // own support object.
    qmlRegisterSingletonType<PaPlayer>(uri, 1, 0, "SampleCache", [](QQmlEngine *, QJSEngine *) -> QObject * {
        return new PaPlayer;
    });
    qmlRegisterSingletonType<KeyboardSupport>(uri, 1, 0, "KeyboardSupport",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                  return new KeyboardSupport;
                                              });
}
