#pragma once

// Numbers of the monitor message lines ("NN:(body):\r\n"). 01 to 05 come from
// the monitor, 10 to 20 from its clients; there are no 06 to 09.
enum MsgKind : int {
    SwitchInfoMsg = 1,         // a unit's state text
    SwitchRemovedMsg = 2,      // a known unit stopped answering
    CommandSucceededMsg = 3,   // answer to a request 10..19
    CommandFailedMsg = 4,      // answer to a failed or unreadable request
    WebInfoMsg = 5,            // answer to 20: the web-server settings
    ConnectKvmMsg = 10,
    ConnectAudioMsg = 11,
    InputMuteMsg = 12,
    OutputMuteMsg = 13,
    InputVolumeMsg = 14,
    OutputVolumeMsg = 15,
    SaveToSwitchMsg = 16,
    LoadFromSwitchMsg = 17,
    ConnectKvmToAllMsg = 18,
    ConnectAudioToAllMsg = 19,
    WebServerMsg = 20,
};
