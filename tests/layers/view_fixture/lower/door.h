#pragma once
#include <vector>
#include "lower/types.h"
#include "upper/above.h"
