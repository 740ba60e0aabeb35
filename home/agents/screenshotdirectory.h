#ifndef SCREENSHOTDIRECTORY_H
#define SCREENSHOTDIRECTORY_H

#include <QString>

// A directory below the user's home, opened once and then used through its descriptor, so that
// the place that was checked is the place that is written. It is reached from the root one
// component at a time without following links: a link anywhere on the way, also one that a
// process swaps in while the directory is opened, makes the opening fail.
class ScreenshotDirectory
{
public:
    ScreenshotDirectory() = default;
    ~ScreenshotDirectory();
    ScreenshotDirectory(ScreenshotDirectory &&other) noexcept;
    ScreenshotDirectory &operator=(ScreenshotDirectory &&other) noexcept;
    ScreenshotDirectory(const ScreenshotDirectory &) = delete;
    ScreenshotDirectory &operator=(const ScreenshotDirectory &) = delete;

    // Opens `directory`, a clean absolute path that must be `home` or lie below it (a plain test
    // of the cleaned paths). The home directory is taken at its canonical path; what lies below it
    // must be real directories. With `create`, missing directories below home are made.
    static ScreenshotDirectory open(const QString &home, const QString &directory, bool create);

    bool isValid() const;
    // Anything, a dangling link included, already bears the name.
    bool contains(const QString &name) const;
    // A new file of that name, created exclusively and never through a link; -1 with errno set.
    int createFile(const QString &name) const;
    void removeFile(const QString &name) const;

private:
    explicit ScreenshotDirectory(int descriptor);

    int m_descriptor = -1;
};

#endif
