#pragma once
// Every undoable command, for the code that builds them.
#include "objects/commanddrawing.h"
#include "objects/commandmodifi.h"
#include "objects/commandnode.h"
#include "objects/commandtransform.h"
