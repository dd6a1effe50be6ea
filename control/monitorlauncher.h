// Starts the switch monitor for the control program: this very executable
// with "-sm", detached and in the working directory, so that the monitor
// keeps running after the control program ends. Tests replace it to count
// or fake the starts.
#pragma once

class MonitorLauncher {
public:
    virtual ~MonitorLauncher();
    // Whether the process was started is not acted upon: the links' retries
    // find out whether a monitor answers.
    virtual bool Launch();
};
