// What the user must hear of the port-name file.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Receives what the user must hear of (a kept file, the first failed save),
// besides standard error, where every such text goes. None by default.
void SetNameFileNotice(std::function<void(const QString& text)> notice);

// Says the text on standard error and, when `toUser`, to the notice; once
// the program is ending, what is for the user waits in the end's notes.
void TellOfNameFile(const QString& text, bool toUser);

// The program is ending; stays so for the rest of the run. Nobody is there
// to read a box: what the user must hear is gathered for the next start.
void BeginNameFileEnd();
bool NameFileEnding();

// What the user should have heard since the end began; cleared.
QStringList TakeNameFileEndNotes();
