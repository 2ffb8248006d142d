// The lindrak command's options: the one table its parser, its integer
// checks and the option list of its help come from.
#pragma once

#include <vector>

#include "tools/options.h"

const std::vector<OptionSpec>& lindrak_options();
