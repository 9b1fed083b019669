// The search's threads run below the thread that started them (the
// user-interface thread, or the catalogue walk of a search that prechecks
// its streams), so that it stays quick while they read.
#pragma once

// Lowers the calling thread's priority a little; best effort.
void LowerSearchThreadPriority();
