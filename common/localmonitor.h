// The local monitor as the control program names it, and the sizes of the
// tables both roles keep: COM ports 1..10 and unit addresses 1..15 on each.
#pragma once

// The address the control program reaches its own machine's monitor on,
// and the host text that stands for it in lists and window titles.
inline constexpr char kLocalMonitorAddress[] = "127.0.0.1";
inline constexpr char kLocalHostText[] = "Local";

inline constexpr int kComPortCount = 10;
inline constexpr int kUnitCount = 15;
