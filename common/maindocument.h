#ifndef MAINDOCUMENT_H
#define MAINDOCUMENT_H

#include "qmlpath.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

// Runs a program whose QML document "main.qml", found through QmlPath, creates its objects and
// shows its windows: the event loop's result, or -1 when the document does not load. Header-only
// so that the library stays free of Qt Quick for the programs that do not use it.
inline int runMainDocument(QGuiApplication &application)
{
    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &application, &QCoreApplication::quit);

    QQmlComponent component(&engine, QmlPath::to(QStringLiteral("main.qml")));
    if (!component.isReady()) {
        qDebug() << component.errorString();
        return -1;
    }
    // Destroyed before the engine it lives in.
    const std::unique_ptr<QObject> root(component.create());
    return application.exec();
}

#endif
