// Libraries that Qt or the system load at run time (plugins, drivers) stay
// mapped until the test process ends. A library unloaded before the leak
// check takes with it the globals that still point at its allocations, which
// the check then reports as leaks it cannot even name: such reports came
// and went with the machine's load. Keeping every library loaded, as
// RTLD_NODELETE would, leaves those allocations reachable.
extern "C" int dlclose(void *)
{
    return 0;
}
