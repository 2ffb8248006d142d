#include "driver/driver.h"

void print_help() {}
