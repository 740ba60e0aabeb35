/*
 * Turns an Exec value into a program and arguments in two passes. split() tokenizes it, honouring
 * double quotes and backslash escapes inside them. expand() rewrites the field codes of each
 * argument or drops the argument. commandLine() joins the two, rejects an empty program and
 * appends the URL when no field code consumed it.
 */
#include "desktopexec.h"

namespace DesktopExec {

namespace {

// Splits at unquoted spaces; inside double quotes a backslash escapes the next character.
bool split(const QString &exec, QStringList *arguments)
{
    QString current;
    bool inQuotes = false;
    // This flag keeps a quoted empty string as an argument: `a "" b` gives "a", "" and "b".
    bool hasArgument = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // A backslash as the value's last character stays literal, but the quote is then left
            // open and the value is rejected.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Runs of blanks produce no empty arguments.
            if (hasArgument || !current.isEmpty())
                arguments->append(current);
            current.clear();
            hasArgument = false;
        } else {
            current += c;
        }
    }
    // An unterminated quote rejects the whole value.
    if (inQuotes)
        return false;
    if (hasArgument || !current.isEmpty())
        arguments->append(current);
    return true;
}

// An argument with its field codes expanded; false when it is a field code that goes away.
bool expand(const QString &argument, const QUrl &url, bool *urlUsed, QString *expanded)
{
    // Only an argument that is exactly a code takes the URL; "--open=%u" loses the code and
    // becomes "--open=".
    const bool linkCode = argument == QLatin1String("%u") || argument == QLatin1String("%U");
    const bool fileCode = argument == QLatin1String("%f") || argument == QLatin1String("%F");
    if (linkCode || fileCode) {
        // Without a URL the argument disappears.
        if (url.isEmpty())
            return false;
        *expanded = fileCode && url.isLocalFile() ? url.toLocalFile() : url.toString();
        *urlUsed = true;
        return true;
    }
    QString result;
    for (int i = 0; i < argument.size(); ++i) {
        // A lone '%' at the end stays literal.
        if (argument.at(i) != QLatin1Char('%') || i + 1 >= argument.size()) {
            result += argument.at(i);
            continue;
        }
        const QChar code = argument.at(++i);
        if (code == QLatin1Char('%'))
            result += code;
        // Any other field code (%i, %c, %k, deprecated ones) is dropped.
    }
    // An argument made only of dropped codes, such as "%i", vanishes instead of leaving an empty
    // argument; "%%" still gives "%".
    if (result.isEmpty() && !argument.isEmpty())
        return false;
    *expanded = result;
    return true;
}

} // namespace

QStringList commandLine(const QString &exec, const QUrl &url)
{
    QStringList arguments;
    if (!split(exec, &arguments) || arguments.isEmpty())
        return {};

    QStringList command;
    bool urlUsed = false;
    for (const QString &argument : qAsConst(arguments)) {
        QString expanded;
        if (expand(argument, url, &urlUsed, &expanded))
            command.append(expanded);
    }
    // The program name must not be empty.
    if (command.isEmpty() || command.first().isEmpty())
        return {};
    if (!urlUsed && !url.isEmpty())
        command.append(url.toString());
    return command;
}

} // namespace DesktopExec
