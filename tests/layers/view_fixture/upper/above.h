#pragma once
#include "other/beside.h"
