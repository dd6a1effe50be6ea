// lintrop in a real terminal: a tmux session on a private server socket,
// driven by send-keys and read back by capture-pane.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <termios.h>

class TmuxConsole {
public:
    TmuxConsole();
    ~TmuxConsole(); // ends the tmux server and everything in it

    // Runs program with its arguments in a 120x50 pane with COM1 set to
    // comPath; afterwards the pane's shell records the exit status.
    bool start(const QString& program, const QString& comPath,
               const QStringList& arguments = {});
    // An interactive shell with job control instead, COM1 set to comPath in
    // its environment; the test types the commands.
    bool startShell(const QString& comPath, const QString& prompt);

    // Keys in tmux's names ("Enter", "Escape", "BSpace", "C-z"); any other entry is
    // typed as literal text.
    bool send(const QStringList& keys);
    // Waits until text is on the pane at all.
    bool waitFor(const QString& text, int timeoutMs = 20000);
    // Sends keys, then waits until text shows up once more than before.
    bool step(const QStringList& keys, const QString& text, int timeoutMs = 20000);

    // All the pane ever showed (history and screen, wrapped lines joined).
    QString screen();
    int pid();                     // of the program, 0 when it is not running
    bool waitForExit(int& status, int timeoutMs = 20000); // shell-style status
    bool terminalSettings(termios& settings); // of the pane's terminal
    QString lastError() const { return lastError_; }

private:
    bool startScript(const QString& script);
    bool tmux(const QStringList& args, QByteArray* out = nullptr);
    bool waitForCount(const QString& text, int count, int timeoutMs);

    QTemporaryDir dir_;
    QString socket_;
    QString paneTty_;
    QString lastError_;
};
