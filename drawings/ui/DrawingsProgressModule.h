#pragma once

// Puts the program's progress window behind the drawing sheets' progress.
// The window shows a report (its bars, its text, and the event processing
// that repaints it and takes its Cancel button) when ShowInterval
// milliseconds have passed since the last report shown, the first at once;
// the reports between only read the Cancel button. 0 shows every report.
void RegisterDrawingProgressModule(int ShowInterval = 50);
