#pragma once
// The COM runtime of the process: apartments, class creation by ProgID through the class table, and the
// class table itself. The class table is the file ComClasses.reg in the program folder (the registry file
// format: "<key>=sz:<text>" lines); a server's DllRegisterServer writes its keys there:
//   <ProgID>\CLSID                       = {CLSID}
//   CLSID\{CLSID}\InprocServer32         = path of the server library
//   CLSID\{CLSID}\InprocServer32\ThreadingModel = Apartment
// Server libraries are loaded at their first creation and stay loaded.
#include "platform/com/comtypes.h"

#include <string>

// Counts per thread; a thread must initialise before it creates objects.
HRESULT CoInitialize(void* pvReserved);
void CoUninitialize();
bool CoIsInitializedOnThread();

HRESULT CLSIDFromProgID(const OLECHAR* lpszProgID, CLSID* pclsid);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, uint32_t dwClsContext, REFIID riid, void** ppv);

// The program folder that holds the class table (and the servers' own settings files).
std::string CoGetProgramFolder();
void CoSetProgramFolder(const std::string& dir);
std::string CoGetClassTablePath();

// Class-table values; a value of a key sits under the key's path followed by '\' and the value name.
bool CoRegSetValue(const std::string& key, const std::string& value);
// Empty when the key is absent.
std::string CoRegGetValue(const std::string& key);
// Removes the key and every key below it.
bool CoRegDeleteKey(const std::string& key);
