// What the user must hear of the port-name file.
#pragma once

#include <QString>

#include <functional>

// Receives what the user must hear of (a kept file, the first failed save),
// besides standard error, where every such text goes. None by default.
void SetNameFileNotice(std::function<void(const QString& text)> notice);

// Says the text on standard error and, when `toUser`, to the notice.
void TellOfNameFile(const QString& text, bool toUser);
