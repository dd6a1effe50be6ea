// The fixed waits a full scan must spend, modelled from the commands a line
// received during the scan (the emulator's command log) and the rules the
// scan follows: every try pauses 50 ms after its write and then reads for a
// whole window (400 ms for the two block reads, 100 ms otherwise); an
// address that echoes without a size pauses 200 ms before its second "RU";
// a failed refresh pauses 1000 ms before the next one.
#pragma once

#include <QByteArray>
#include <QList>

namespace bench {

struct ScanWaits {
    int commands = 0;
    int noSizePauses = 0;
    int refreshPauses = 0;
    double totalMs = 0;
};

// commands: the commands of one line in the order received, without CR.
ScanWaits ModelFullScanWaits(const QList<QByteArray>& commands);

} // namespace bench
