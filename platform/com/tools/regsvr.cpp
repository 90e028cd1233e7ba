// Registers (or with /u unregisters) an in-process server in the class table of a program folder:
//   dorvi_regsvr [/u] <program folder> <server library>
#include "platform/com/combase.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    bool bUnregister = argc == 4 && std::string(argv[1]) == "/u";
    if (argc != 3 && !bUnregister) {
        std::fprintf(stderr, "usage: dorvi_regsvr [/u] <program folder> <server library>\n");
        return 2;
    }
    const char* folder = argv[argc - 2];
    const char* library = argv[argc - 1];
    CoSetProgramFolder(folder);
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "dorvi_regsvr: %s\n", dlerror());
        return 1;
    }
    const char* entry = bUnregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto pfn = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, entry));
    if (!pfn) {
        std::fprintf(stderr, "dorvi_regsvr: %s has no %s\n", library, entry);
        return 1;
    }
    HRESULT hr = pfn();
    if (FAILED(hr)) {
        std::fprintf(stderr, "dorvi_regsvr: %s failed (0x%08X)\n", entry, static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
