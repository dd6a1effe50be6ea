// Ctrl+F4 and Ctrl+W close a frame of the views' area on every platform.
#pragma once

class QMdiSubWindow;

// The frame closes on its platform's Close keys already: Ctrl+F4 and
// Ctrl+W with Windows bindings (also those of the offscreen platform), only
// Ctrl+W under X11. A key bound twice in the same frame is ambiguous and
// then does nothing, so the frame gets only the keys its platform lacks.
// Like the platform's, they act while the focus is in the frame.
void AddCloseKeys(QMdiSubWindow* frame);
