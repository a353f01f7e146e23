#pragma once
#include "lower/types.h"
#include "upper/above.h"
#include <vector>
