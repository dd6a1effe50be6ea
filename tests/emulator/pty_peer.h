// The host side of an emulated line for the emulator's own tests: opens the
// slave path raw and exchanges bytes with read windows, as a program under
// test would, without the platform serial layer.
#pragma once

#include <QByteArray>
#include <QString>

class PtyPeer {
public:
    PtyPeer() = default;
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool open(const QString& path);
    void close();

    bool write(const QByteArray& bytes);
    // Everything that arrives within windowMs.
    QByteArray readFor(int windowMs);
    // Reads until `expected` bytes arrived (or windowMs passed), then waits
    // quietMs more for anything extra.
    QByteArray readExpecting(int expected, int windowMs = 1000, int quietMs = 20);
    // Writes the command and reads the answer like readExpecting; with
    // expected 0 it reads for 150 ms.
    QByteArray exchange(const QByteArray& command, int expected);

private:
    int fd_ = -1;
};
