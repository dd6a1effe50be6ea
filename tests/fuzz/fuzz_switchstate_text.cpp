// A unit's state text arrives from the network inside message 01: whatever it
// holds, reading it must stay inside the record's 32 entries per list, and the
// text written from what was read must read back to the same text.
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "model/switchstate.h"
#include "model/switchstatetext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    const QString written = SwitchStateToText(SwitchStateFromText(text));
    if (SwitchStateToText(SwitchStateFromText(written)) != written)
        std::abort();
    return 0;
}
