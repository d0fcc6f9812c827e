// What the annotation gives the drafting editor at start-up: the editor
// never includes this library, it calls the step routines installed here.
#pragma once

// Installs the sign edit command's step (the editor's sign step hook) and
// registers the text, table and requirements commands by name.
// Main thread, once before the first drafting window; again is harmless.
void RegisterAnnotationCommands();
