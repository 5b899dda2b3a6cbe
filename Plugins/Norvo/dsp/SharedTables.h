#pragma once

// The process-wide tables every engine reads: the wavetable set, the simple oscillators' shapes, the noise table and
// the envelope curves. Whoever makes an engine holds them from before it is built until after it is gone.

/** Builds what is missing and counts one more holder. Calls of these two must not overlap (the plug-in serialises
 *  them under its instance lock). */
void AcquireSharedTables();
/** Counts one holder less; the last one frees the wavetable set and the simple oscillators' shapes. The noise and
 *  envelope-curve tables stay for the process. */
void ReleaseSharedTables();
