#pragma once
// Serial ports are named by number ("COM n") in settings. ComPorts.txt in the program folder maps a number
// to a device, one line a port: "COM11=/dev/ttyUSB0". A port without a line is /dev/ttyS<n-1>.
#include <string>

// The device path of port `port` (from 1); empty when the port is below 1 or its line in ComPorts.txt names
// no absolute path (such a port must not open some other device).
std::string GetComDevicePath(int port);
