#pragma once
// The engine library's server entry points and its class-table keys.
#include "platform/com/comtypes.h"

#include <string>
#include <utility>
#include <vector>

#define VORKEL_EXPORT extern "C" __attribute__((visibility("default")))

VORKEL_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
VORKEL_EXPORT HRESULT DllCanUnloadNow();
VORKEL_EXPORT HRESULT DllRegisterServer();
VORKEL_EXPORT HRESULT DllUnregisterServer();

// The keys and values that registration writes for a library at `libraryPath`.
std::vector<std::pair<std::string, std::string>> VorkelRegistryEntries(const std::string& libraryPath);
