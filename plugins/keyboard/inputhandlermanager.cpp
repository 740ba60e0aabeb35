/*
 * Builds input handler items from QML components inside the QML context of a given parent object,
 * deletes them on request, and erases the handler data directory under the writable generic data
 * location.
 */
#include "inputhandlermanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

InputHandlerManager::InputHandlerManager(QObject *parent)
    : QObject(parent)
{
}

QString InputHandlerManager::handlerDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/xt9");
}

QQuickItem *InputHandlerManager::createInstance(QQmlComponent *component, QObject *componentParent)
{
    if (!component)
        return nullptr;
    // The new object is created in the parent's context, so it resolves the same context
    // properties; without a context there is nothing to create it in.
    QQmlContext *context = QQmlEngine::contextForObject(componentParent);
    if (!context) {
        qWarning() << "No qml context for component parent";
        return nullptr;
    }
    QObject *object = component->create(context);
    if (!object)
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    // Anything that is not a QQuickItem is deleted here, so the caller only ever receives an item
    // or null.
    if (!item) {
        qWarning() << "Cast to QQuickItem failed";
        delete object;
        return nullptr;
    }
    return item;
}

void InputHandlerManager::deleteInstance(QQuickItem *item)
{
    delete item;
}

void InputHandlerManager::clearHandlerData()
{
    qDebug() << "Clearing prediction databases";
    const QString path = handlerDataDirectory();
    const QByteArray nativePath = QFile::encodeName(path);

    // A symbolic link in place of the directory is removed itself: following it would delete
    // whatever tree it points to.
    struct stat status;
    // A missing path (ENOENT) means there is nothing to clear and goes unreported; any other lstat
    // failure is logged.
    if (::lstat(nativePath.constData(), &status) != 0) {
        if (errno != ENOENT)
            qDebug() << "failed to remove dir" << path;
        return;
    }
    bool removed = false;
    if (S_ISDIR(status.st_mode))
        removed = QDir(path).removeRecursively();
    else
        removed = ::unlink(nativePath.constData()) == 0;
    if (!removed)
        qDebug() << "failed to remove dir" << path;
}
