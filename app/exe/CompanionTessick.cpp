// Stand-in of the fittings and materials library: its start and stop. Its
// further calls are missing, and the program says so when one is asked for.
#define COMPANION_EXPORT extern "C" __attribute__((visibility("default")))

COMPANION_EXPORT void dxInitializeFurn() {}
COMPANION_EXPORT void dxFinalizeFurn() {}
