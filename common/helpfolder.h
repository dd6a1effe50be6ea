// Where both roles of the program look for their manuals, and the box text
// that says a manual was not there.
#pragma once

#include <QString>

// A manual whose plain text is shorter than this counts as not found.
constexpr int kMinHelpTextLength = 30;

// Caption of the box that says a manual was not found.
extern const char kHelpNotFoundCaption[];

// The folder of the manuals, as an absolute path: "help" below the working
// directory when it exists, else the installed one in the share folder
// beside the program's bin folder when that exists, else the first.
QString HelpFolder();

// The not-found box's rich text, naming the folder that was searched.
QString HelpNotFoundText();
