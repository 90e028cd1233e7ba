#pragma once
// Error information of the calling thread: a server sets it before it returns a failure, the client takes
// it after the failed call. Each thread has its own slot; taking it empties the slot.
#include "platform/com/comtypes.h"

#include <string>

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Replaces the thread's error information (null clears it); the slot holds its own reference.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands over the thread's error information (S_FALSE and null when there is none).
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

// Sets the thread's error information from source and description (UTF-8) in one step.
HRESULT SetErrorInfoText(const std::string& source, const std::string& description, REFIID iid);
