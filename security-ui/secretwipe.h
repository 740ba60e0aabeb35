#ifndef SECRETWIPE_H
#define SECRETWIPE_H

#include <QByteArray>
#include <QString>

// Overwrites a secret held in memory before letting it go. Copies that Qt shares implicitly are
// detached first, so only this holder's buffer is touched.
namespace SecretWipe {

inline void wipe(QString &secret)
{
    if (secret.isEmpty()) {
        secret.clear();
        return;
    }
    secret.fill(QChar(0));
    secret.clear();
}

inline void wipe(QByteArray &secret)
{
    if (secret.isEmpty()) {
        secret.clear();
        return;
    }
    secret.fill('\0');
    secret.clear();
}

} // namespace SecretWipe

#endif
