#ifndef FILEUTILS_H
#define FILEUTILS_H

#include <QDateTime>
#include <QObject>

#include <functional>

// File-system helpers for QML.
class FileUtils : public QObject
{
    Q_OBJECT

public:
    // The most numbered names uniqueFileName() tries before it gives up.
    static constexpr int MaxAttempts = 100000;

    explicit FileUtils(QObject *parent = nullptr);
    ~FileUtils() override;

    Q_INVOKABLE bool exists(const QString &fileName) const;
    // Creates the single directory; parents are not created and failures are not reported.
    Q_INVOKABLE void mkdir(const QString &path) const;
    // A file name free in `path` made from `base`, whose "%1" becomes today's date, an underscore
    // and a number of at least three digits ("Screenshot_%1.png" gives
    // "Screenshot_20260314_001.png"). Empty, with a warning, for a base without "%1" or when
    // every number up to MaxAttempts is taken.
    Q_INVOKABLE QString uniqueFileName(const QString &path, const QString &base) const;

    void setClock(std::function<QDateTime()> clock);

private:
    std::function<QDateTime()> m_clock;
};

#endif
