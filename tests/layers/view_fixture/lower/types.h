#pragma once
#include "lower/deeper.h"
