#pragma once

// Puts the program's progress window behind the drawing sheets' progress.
void RegisterDrawingProgressModule();
