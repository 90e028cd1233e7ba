#pragma once
// Every undoable command, for the code that builds them.
#include "editor/commanddrawing.h"
#include "editor/commandmodifi.h"
#include "editor/commandnode.h"
#include "editor/commandtransform.h"
