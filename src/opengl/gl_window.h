// The window's buffers as Mesa knows them. Mesa learns them anew (their size, after a new
// screen or a swap) only when it validates its framebuffer, which a clear does even when it
// clears nothing; glReadPixels does not, and until then clipped read-backs to the old size and
// read past the new buffers' rows. Plain OpenGL, no interpreter.
#pragma once

// After SDL made the window or swapped its buffers.
void gl_window_buffers_changed();

// Validates the buffers if they changed. False while they cannot be validated: while a list
// compiles (the clear would be recorded), between Begin and End (it would be refused), or in
// selection or feedback mode (a clear does nothing there, validation included). A read-back
// then reads nothing.
bool gl_window_buffers_ready();
