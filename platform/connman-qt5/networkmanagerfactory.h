#ifndef NETWORKMANAGERFACTORY_H
#define NETWORKMANAGERFACTORY_H

class NetworkManager;

// The process's one ConnMan manager, created on first use and kept until the process ends.
class NetworkManagerFactory
{
public:
    static NetworkManager *createInstance();
};

#endif
