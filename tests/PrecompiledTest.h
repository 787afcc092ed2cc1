#pragma once

// The program's precompiled headers and GoogleTest's, for the tests and the
// benchmarks.

#include "../common/Precompiled.h"

#include <gtest/gtest.h>
