#include "networkmanagerfactory.h"
#include "networkmanager.h"

#include <QCoreApplication>

NetworkManager *NetworkManagerFactory::createInstance()
{
    // Parented to the application so it goes before the bus connections do.
    static NetworkManager *instance = new NetworkManager(QCoreApplication::instance());
    return instance;
}
