#ifndef DESKTOPEXEC_H
#define DESKTOPEXEC_H

#include <QStringList>
#include <QUrl>

// A desktop entry's Exec value made into a program and its arguments, without a shell: quoting
// as freedesktop.org desktop entries define it, %u/%U/%f/%F replaced by the URL (or the local
// path) as one argument, other field codes dropped, the URL appended when no field code takes it.
// Without a URL (launching the application itself) the URL's field codes are dropped too.
namespace DesktopExec {

// Empty when the value is malformed (an unterminated quote) or names no program.
QStringList commandLine(const QString &exec, const QUrl &url);

} // namespace DesktopExec

#endif
