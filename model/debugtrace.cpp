#include "model/debugtrace.h"

// Off below the info level: debug messages show only when a rule turns
// them on.
Q_LOGGING_CATEGORY(debugTrace, "pellor2.trace", QtInfoMsg)
