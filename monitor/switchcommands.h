#pragma once
// Texts of the commands the monitor sends to the switch units.
//
// A command is two capital letters, a blank, comma-separated fields (the unit
// address first) and a closing CR. Numbers go through TwoDigits; the Ethernet
// setting commands carry their address or seconds text unchanged.

#include <QString>

// Low 8 bits of the value in decimal, with a leading "0" when it is below 10:
// 5 -> "05", 100 -> "100", 300 -> "44".
QString TwoDigits(int value);

// Connections. BuildCS and BuildAS take the output before the input but write
// the input first: BuildCS(1, 2, 3) is "CS 01,03,02\r" (output 2 to input 3).
QString BuildCS(int unit, int output, int input);
QString BuildAS(int unit, int output, int input);
QString BuildCA(int unit, int input);
QString BuildAA(int unit, int input);

// Audio mute ("01" muted, "00" not) and volume (0..99).
QString BuildAN(int unit, int input, bool mute);
QString BuildAM(int unit, int output, bool mute);
QString BuildAW(int unit, int input, int volume);
QString BuildAV(int unit, int output, int volume);

// Memory banks: save (CC) and restore (RC) the connections.
QString BuildCC(int unit, int bank);
QString BuildRC(int unit, int bank);

// Reading the unit: size, connection of one output, mute and volume of one
// port, version text, and the connections of every output at once.
QString BuildRU(int unit);
QString BuildRO(int unit, int output);
QString BuildAO(int unit, int output);
QString BuildAT(int unit, int input);
QString BuildAR(int unit, int output);
QString BuildRV(int unit, int second);
QString BuildGM(int unit);
QString BuildGB(int unit);

// Web-server settings; the text is sent as given.
QString BuildEA(int unit, const QString &address);
QString BuildEM(int unit, const QString &mask);
QString BuildEG(int unit, const QString &gateway);
QString BuildET(int unit, const QString &seconds);
QString BuildRA(int unit);
QString BuildRM(int unit);
QString BuildRG(int unit);
QString BuildRT(int unit);
