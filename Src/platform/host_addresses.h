#pragma once
// The IPv4 addresses of this computer's interfaces that are up, loopback
// last (so the first address is the one peers reach). Any thread.
#include <vector>

#include "base/types.h"

struct host_address_v4 {
    UINT8 bytes[4] = {};
};

// False (list empty) when the interfaces can't be read.
bool system_host_addresses(std::vector<host_address_v4>& out);
