#ifndef SHELLWINDOW_H
#define SHELLWINDOW_H

#include <QString>

class HomeWindow;

// What the four permanent shell windows share: a full-screen framework window at (0, 0) with
// the primary screen's size, a title, an optional compositor category, one QML document.
namespace ShellWindow {

// Creates the window (without parent) with geometry, title and category.
HomeWindow *create(const QString &title, const QString &category = QString());

// Loads `document` (resolved in the QML path); on errors logs `errorText`, then the errors.
void load(HomeWindow *window, const QString &document, const char *errorText);

} // namespace ShellWindow

#endif
