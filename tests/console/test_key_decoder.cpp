/*
 * Checks platform::ConsoleKeyDecoder, which turns raw terminal bytes into keys. Plain bytes pass
 * as themselves. Cursor and editing keys become 224 followed by a code. F1 to F10 become 0
 * followed by a code, while F11 and F12 use 224. Unknown or cut-off sequences become 0, 0.
 * FakeTerminalBytes feeds the bytes, and its clock moves only by what the decoder asks to wait, so
 * the timing rows run at once and give exact results.
 */
#include <QtTest>

#include "platform/console_keys.h"
#include "tests/console/fake_keys.h"

#include <vector>

using Chunks = std::vector<FakeTerminalBytes::Chunk>;
using Keys = std::vector<int>;
// Declared so that these vectors can be QTest data columns.
Q_DECLARE_METATYPE(Chunks)
Q_DECLARE_METATYPE(Keys)

class TestKeyDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodes_data()
    {
        QTest::addColumn<Chunks>("input");
        QTest::addColumn<Keys>("keys"); // up to the end of input

        QTest::newRow("plain key") << Chunks{{0, "a"}} << Keys{'a'};
        QTest::newRow("enter is CR") << Chunks{{0, "\r"}} << Keys{13};
        // Both backspace bytes terminals send, DEL and ctrl-H, come out as 8.
        QTest::newRow("DEL is backspace") << Chunks{{0, "\x7f"}} << Keys{8};
        QTest::newRow("ctrl-H is backspace") << Chunks{{0, "\x08"}} << Keys{8};
        // The CSI form (ESC [) and the application-mode SS3 form (ESC O) of a key give the same
        // pair.
        QTest::newRow("up") << Chunks{{0, "\x1b[A"}} << Keys{224, 72};
        QTest::newRow("down") << Chunks{{0, "\x1b[B"}} << Keys{224, 80};
        QTest::newRow("right") << Chunks{{0, "\x1b[C"}} << Keys{224, 77};
        QTest::newRow("left") << Chunks{{0, "\x1b[D"}} << Keys{224, 75};
        QTest::newRow("up, application mode") << Chunks{{0, "\x1bOA"}} << Keys{224, 72};
        QTest::newRow("home CSI H") << Chunks{{0, "\x1b[H"}} << Keys{224, 71};
        QTest::newRow("home SS3 H") << Chunks{{0, "\x1bOH"}} << Keys{224, 71};
        QTest::newRow("home 1~") << Chunks{{0, "\x1b[1~"}} << Keys{224, 71};
        QTest::newRow("home 7~") << Chunks{{0, "\x1b[7~"}} << Keys{224, 71};
        QTest::newRow("end CSI F") << Chunks{{0, "\x1b[F"}} << Keys{224, 79};
        QTest::newRow("end 4~") << Chunks{{0, "\x1b[4~"}} << Keys{224, 79};
        QTest::newRow("pgup") << Chunks{{0, "\x1b[5~"}} << Keys{224, 73};
        QTest::newRow("pgdn") << Chunks{{0, "\x1b[6~"}} << Keys{224, 81};
        QTest::newRow("ins") << Chunks{{0, "\x1b[2~"}} << Keys{224, 82};
        QTest::newRow("del") << Chunks{{0, "\x1b[3~"}} << Keys{224, 83};
        // Function keys are prefixed with 0, except F11 and F12 below, which use 224.
        QTest::newRow("F1 SS3") << Chunks{{0, "\x1bOP"}} << Keys{0, 59};
        QTest::newRow("F4 SS3") << Chunks{{0, "\x1bOS"}} << Keys{0, 62};
        QTest::newRow("F1 linux console") << Chunks{{0, "\x1b[[A"}} << Keys{0, 59};
        QTest::newRow("F5 linux console") << Chunks{{0, "\x1b[[E"}} << Keys{0, 63};
        QTest::newRow("F1 11~") << Chunks{{0, "\x1b[11~"}} << Keys{0, 59};
        QTest::newRow("F5") << Chunks{{0, "\x1b[15~"}} << Keys{0, 63};
        QTest::newRow("F6") << Chunks{{0, "\x1b[17~"}} << Keys{0, 64};
        QTest::newRow("F10") << Chunks{{0, "\x1b[21~"}} << Keys{0, 68};
        QTest::newRow("F11") << Chunks{{0, "\x1b[23~"}} << Keys{224, 133};
        QTest::newRow("F12") << Chunks{{0, "\x1b[24~"}} << Keys{224, 134};
        // Modifier parameters after ';' are dropped, so ctrl-up, shift-del and ctrl-F12 read as
        // the plain keys.
        QTest::newRow("ctrl-up is up") << Chunks{{0, "\x1b[1;5A"}} << Keys{224, 72};
        QTest::newRow("shift-del is del") << Chunks{{0, "\x1b[3;2~"}} << Keys{224, 83};
        QTest::newRow("shift-F1 is F1") << Chunks{{0, "\x1b[1;2P"}} << Keys{0, 59};
        QTest::newRow("ctrl-F12 is F12") << Chunks{{0, "\x1b[24;5~"}} << Keys{224, 134};
        // rxvt's modified forms, with a lower-case final letter or a closing '^', also map to the
        // unmodified key.
        QTest::newRow("rxvt shift-up is up") << Chunks{{0, "\x1b[a"}} << Keys{224, 72};
        QTest::newRow("rxvt ctrl-del is del") << Chunks{{0, "\x1b[3^"}} << Keys{224, 83};
        // A sequence the decoder does not know becomes the pair 0, 0, never its raw bytes.
        QTest::newRow("unknown number") << Chunks{{0, "\x1b[99~"}} << Keys{0, 0};
        QTest::newRow("unknown final") << Chunks{{0, "\x1b[Z"}} << Keys{0, 0};
        QTest::newRow("unknown SS3") << Chunks{{0, "\x1bOx"}} << Keys{0, 0};
        // A number far beyond any key's number must still give 0, 0 rather than wrap round into a
        // known code.
        QTest::newRow("huge number") << Chunks{{0, "\x1b[99999999999999~"}} << Keys{0, 0};
        QTest::newRow("key after a sequence") << Chunks{{0, "\x1b[Ax"}} << Keys{224, 72, 'x'};
        QTest::newRow("two sequences at once") << Chunks{{0, "\x1b[A\x1b[B"}} << Keys{224, 72, 224, 80};
        // Bytes 0 and 224 arriving from the terminal must not act as a prefix: they come out as 0,
        // 0, so the '5' after them stays a key of its own.
        QTest::newRow("raw 0 is no prefix") << Chunks{{0, std::string(1, '\0') + "5"}} << Keys{0, 0, '5'};
        QTest::newRow("raw 224 is no prefix") << Chunks{{0, "\xe0" "5"}} << Keys{0, 0, '5'};

        // Timing: a lone ESC waits about 40 ms for a sequence to follow.
        QTest::newRow("lone ESC at the end") << Chunks{{0, "\x1b"}} << Keys{27};
        QTest::newRow("ESC then key later") << Chunks{{0, "\x1b"}, {100, "y"}} << Keys{27, 'y'};
        // The "[" comes 50 ms after the ESC, beyond the 40 ms wait, so the ESC is a key by itself
        // and the "[" and "A" then arrive as plain keys.
        QTest::newRow("ESC then [ too late") << Chunks{{0, "\x1b"}, {50, "[A"}} << Keys{27, '[', 'A'};
        // Here the "[" comes at 30 ms, inside the 40 ms wait, so the split sequence still reads as
        // up.
        QTest::newRow("sequence split within 40 ms") << Chunks{{0, "\x1b"}, {30, "[A"}} << Keys{224, 72};
        // Once "[" has arrived, gaps of 60 ms still join the rest of the sequence, longer than a
        // lone ESC waits. The 500 ms gap in the cut-off rows below ends the sequence instead.
        QTest::newRow("sequence split after [") << Chunks{{0, "\x1b["}, {60, "1;5"}, {60, "B"}} << Keys{224, 80};
        // A byte that cannot follow ESC ends the wait at once, and the byte then comes through as
        // a key of its own.
        QTest::newRow("ESC then plain key at once") << Chunks{{0, "\x1by"}} << Keys{27, 'y'};
        QTest::newRow("ESC ESC") << Chunks{{0, "\x1b\x1b"}} << Keys{27, 27};
        QTest::newRow("ESC ESC sequence") << Chunks{{0, "\x1b\x1b[A"}} << Keys{27, 224, 72};

        // No byte of a cut-off sequence comes through as a key of its own.
        QTest::newRow("cut off by end of input") << Chunks{{0, "\x1b[1;"}} << Keys{0, 0};
        QTest::newRow("cut off by silence") << Chunks{{0, "\x1b[1;"}, {500, "x"}} << Keys{0, 0, 'x'};
        // An ESC inside an unfinished sequence ends that sequence as 0, 0 and starts a new one.
        QTest::newRow("cut off by next sequence") << Chunks{{0, "\x1b[1\x1b[B"}} << Keys{0, 0, 224, 80};
        QTest::newRow("SS3 cut off") << Chunks{{0, "\x1bO"}, {500, "P"}} << Keys{0, 0, 'P'};
        QTest::newRow("linux F-key cut off") << Chunks{{0, "\x1b[["}, {500, "A"}} << Keys{0, 0, 'A'};
    }
    void decodes()
    {
        QFETCH(Chunks, input);
        QFETCH(Keys, keys);
        FakeTerminalBytes bytes(input);
        platform::ConsoleKeyDecoder decoder(bytes);
        Keys got;
        // Stops after 20 keys so that a decoder which never reports the end of input still lets
        // the test finish; every row expects fewer than 20.
        for (int i = 0; i < 20; ++i) {
            const int k = decoder.ReadKey();
            if (k == platform::kKeyEof)
                break;
            got.push_back(k);
        }
        QCOMPARE(got, keys);
        QCOMPARE(decoder.ReadKey(), platform::kKeyEof); // and it stays ended
    }

    // ESC arrives at 0 and "y" at 1000, so the decoder must give up on a sequence after its own
    // wait. The fake clock moves only by the waits it is asked for, so after the ESC it must read
    // exactly kEscapeWaitMs. That shows the decoder waited once, for that long. The "y" then
    // follows as a plain key.
    void loneEscapeWaitsAboutFortyMs()
    {
        FakeTerminalBytes bytes({{0, "\x1b"}, {1000, "y"}});
        platform::ConsoleKeyDecoder decoder(bytes);
        QCOMPARE(decoder.ReadKey(), 27);
        QCOMPARE(bytes.now(), std::int64_t(platform::ConsoleKeyDecoder::kEscapeWaitMs));
        QCOMPARE(decoder.ReadKey(), int('y'));
    }
};

QTEST_GUILESS_MAIN(TestKeyDecoder)
#include "test_key_decoder.moc"
