/*
 * Holds the two helpers the shell windows here use: create builds a sized, titled HomeWindow, and
 * load points it at a QML document and logs any load errors.
 */
#include "shellwindow.h"

#include "homewindow.h"
#include "qmlpath.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

namespace ShellWindow {

HomeWindow *create(const QString &title, const QString &category)
{
    auto *window = new HomeWindow;
    // Without a screen (all outputs gone) the window keeps its default geometry.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->setGeometry(QRect(QPoint(0, 0), screen->size()));
    window->setWindowTitle(title);
    // An empty category leaves the window's category as it is.
    if (!category.isEmpty())
        window->setCategory(category);
    return window;
}

void load(HomeWindow *window, const QString &document, const char *errorText)
{
    window->setSource(QmlPath::to(document));
    // Errors are only logged; every caller shown goes on to show the window anyway.
    if (window->hasErrors()) {
        qWarning() << errorText;
        qWarning() << window->errors();
    }
}

} // namespace ShellWindow
