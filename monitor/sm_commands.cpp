/*
 * Gives SwitchMonitor's serial commands bodies that send nothing. Every one returns false, and
 * each error flag e it takes is set to false. The integer, flag and version outputs of RU, RO, AO,
 * AT, AR and RV are reset to 0, false or empty.
 */
#include "monitor/switchmonitor.h"

// Placeholder bodies until the switch commands land.
bool SwitchMonitor::SendCS(int, int, int, int, bool& e) { return e = false; }
// return e = false assigns first and returns the assigned false, so callers see a failed command
// with no error reported.
bool SwitchMonitor::SendAS(int, int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendAN(int, int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendAM(int, int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendAW(int, int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendAV(int, int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendCC(int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendRC(int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendCA(int, int, int, bool& e) { return e = false; }
bool SwitchMonitor::SendAA(int, int, int, bool& e) { return e = false; }
// The trailing bool is ignored, and both counts read 0.
bool SwitchMonitor::SendRU(int, int, int& i, int& o, bool& e, bool) { i = o = 0; return e = false; }
bool SwitchMonitor::SendRO(int, int, int, int& i, bool& e) { i = 0; return e = false; }
bool SwitchMonitor::SendAO(int, int, int, int& i, bool& e) { i = 0; return e = false; }
bool SwitchMonitor::SendAT(int, int, int, bool& a, bool& b, bool& c, int& v, bool& e)
{
    // All three flags and the value are cleared whatever the request.
    a = b = c = false; v = 0; return e = false;
}
bool SwitchMonitor::SendAR(int, int, int, bool& a, bool& b, bool& c, int& v, bool& e)
{
    a = b = c = false; v = 0; return e = false;
}
bool SwitchMonitor::SendRV(int, int, int, QString& v, bool& e) { v.clear(); return e = false; }
// The byte buffers of GM and GB are left as the caller passed them.
bool SwitchMonitor::SendGM(int, int, int, unsigned char*, bool& e) { return e = false; }
bool SwitchMonitor::SendGB(int, int, int, unsigned char*, bool& e) { return e = false; }
// These four take no error flag and simply return false.
bool SwitchMonitor::SendEA(int, int, const QString&) { return false; }
bool SwitchMonitor::SendEM(int, int, const QString&) { return false; }
bool SwitchMonitor::SendEG(int, int, const QString&) { return false; }
bool SwitchMonitor::SendET(int, int, const QString&) { return false; }
// The text argument of RA, RM, RG and RT is left unchanged; only e is set.
bool SwitchMonitor::SendRA(int, int, bool& e, QString&) { return e = false; }
bool SwitchMonitor::SendRM(int, int, bool& e, QString&) { return e = false; }
bool SwitchMonitor::SendRG(int, int, bool& e, QString&) { return e = false; }
bool SwitchMonitor::SendRT(int, int, bool& e, QString&) { return e = false; }
