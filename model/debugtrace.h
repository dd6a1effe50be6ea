// The program's debug traces: texts for someone hunting a fault, not for
// the user. They stay out of the terminal unless turned on with
//   QT_LOGGING_RULES="pellor2.trace.debug=true"
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(debugTrace)
