// The Windows load/unload hook: it does no work and reports success for every
// reason, so all initialisation waits for the first scattering call.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
