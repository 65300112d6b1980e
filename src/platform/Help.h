#pragma once
// Help in place of the Windows help files: the help of a program is a folder of HTML pages beside it,
// one page per help context, opened in the desktop browser.
//
// Layout under the program directory (names match without case):
//     help/<help file without extension>/<context>.html   the pages of one help file ("pylune.HLP")
//     help/<context>.html                                  pages shared by every help file
// A context of 0 or less opens "index.html", the contents page.

#include <QString>
#include <optional>

namespace platform {

// The page that serves the context, when installed.
std::optional<QString> helpPage(const QString& helpFile, int context);
// Opens the page. When it is not installed (or cannot be opened), an information box says so through
// the Ui service and the result is false.
bool showHelp(const QString& helpFile, int context);

} // namespace platform
